// The driver page on real widgets with the real event loop and timeouts: what the first check
// shows for each Windows, store and user, and the moves between its states.
// gtest comes first: the X11 headers behind FLTK's define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_Wizard.H>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "driver/driver.h"
#include "install/install.h"
#include "payload/payload.h"
#include "tests/support/drawn_label.h"
#include "tests/support/event_loop.h"
#include "tests/support/file_tree.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_fixture.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

// Drives the wizard's driver page through its real widgets and compares what it shows with rows of
// expected states. A world of temporary folders, named to the installer by environment variables,
// has to exist before the window is built and the check runs. A test then presses Next on the
// welcome page, lets the timeout fire and reads the global widgets, flags and error_text. Those
// globals last as long as the process, so the window is built once per process, and work that
// needs another user or must not touch these globals runs in a forked child that answers with its
// exit status.
static const char installed_text[] = "USB Serial driver is installed.";
static const char administrator_text[] =
    "The USB Serial driver needs to be installed.\n\nJust click \"Next\" to install it.\n\n\n"
    "The UNSIGNED DRIVER warning is normal.\nClick \"Continue Anyway\" to complete installation.";
static const char not_administrator_text[] =
    "The USB Serial driver needs to be installed.\n\nYou must run this installer with Administrator "
    "access.  On Windows 7 or Vista, right click on this program and choose \"Run as administrator\".  "
    "On XP, right click and \"Run as...\" and select Administrator.";

static const char in_windows_text[] =
    "Windows includes the USB Serial driver.\n\nNothing needs to be installed: just click \"Next\".";
static const char needs_64_bit_text[] =
    "This 32-bit installer cannot install the USB Serial driver on 64-bit Windows.\n\n"
    "Please run the 64-bit installer instead, or click \"Skip Driver Install\" to go on without the driver.";
static const char needs_signed_text[] =
    "Windows 8 and 8.1 install only a USB Serial driver signed by its vendor, and this installer's driver "
    "is not signed.\n\n"
    "Ask the vendor of your board for a signed driver, or click \"Skip Driver Install\" to go on without it.";
// The reason, as the engine's message, takes the place of the "%s".
static const char not_checked_text[] =
    "The USB Serial driver could not be checked:\n\n%s\n\nClick \"Skip Driver Install\" to go on without it.";

// The page's alignment is compared with == against these values, so one flag more or less on the
// box counts as a difference.
static const int top_left = FL_ALIGN_INSIDE | FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_WRAP;
static const int centred = FL_ALIGN_INSIDE | FL_ALIGN_WRAP;
// -1 cannot be mistaken for the 0 and 1 of the state rows; compare() passes over a field that
// holds it.
enum { ANY = -1 };

// One row describes the whole page at one moment. The button fields are int instead of bool so
// that they can also hold ANY, for instance for the active state of a button that is hidden
// anyway.
struct page_state {
    const char *name;
    const char *message;  // null: the waiting text the page was built with
    bool with_reason;     // the message has the failure's message (error_text) in it
    int align;
    int back, cancel, next;
    // Compared by address with the callback on the Next button, which tells "go on" from "install"
    // without pressing it.
    Fl_Callback *next_does;
    int next_focused;
    int skip_shown, skip_active;
    int update_shown, update_active;
};

// Holds between the arrival and the timeout: the three navigation buttons are inactive, so nobody
// can leave while the check is pending.
static const page_state checking = {"checking", NULL, false, top_left, 0, 0, 0, next_callback, ANY, 0, 0, 0, 0};
// Of these rows, the one where Next installs. It also has to hold the keyboard focus, so pressing
// Enter or Space acts on the installation.
static const page_state needs_administrator = {"needs installing, administrator", administrator_text, false, top_left,
                                               1, 1, 1, install_driver_callback, 1, 1, 1, 0, 0};
// Next is inactive here, which leaves Skip as the way forward for a user who cannot install.
static const page_state needs_not_administrator = {"needs installing, not administrator", not_administrator_text,
                                                   false, top_left, 1, 1, 0, next_callback, ANY, 1, 1, 0, 0};
static const page_state installed_administrator = {
    "installed, administrator", installed_text, false, centred, 1, 1, 1, next_callback, ANY, 0, ANY, 1, 1};
// Differs from the administrator's row in its last field alone: Update is visible but inactive.
static const page_state installed_not_administrator = {
    "installed, not administrator", installed_text, false, centred, 1, 1, 1, next_callback, ANY, 0, ANY, 1, 0};
// Skip and Update are both hidden, so their active state is left open with ANY.
static const page_state in_windows = {
    "Windows includes the driver", in_windows_text, false, centred, 1, 1, 1, next_callback, ANY, 0, ANY, 0, ANY};
static const page_state needs_64_bit = {
    "needs the 64-bit installer", needs_64_bit_text, false, top_left, 1, 1, 0, next_callback, ANY, 1, 1, 0, ANY};
static const page_state needs_signed = {
    "needs a signed driver", needs_signed_text, false, top_left, 1, 1, 0, next_callback, ANY, 1, 1, 0, ANY};
// The message is a format string here; the true after it makes differences() put error_text in
// before comparing.
static const page_state not_checked = {
    "could not be checked", not_checked_text, true, top_left, 1, 1, 0, next_callback, ANY, 1, 1, 0, ANY};

// Filled by build_window() before a check can replace the label, and used by differences() for a
// state whose message is null.
static std::string waiting_text;

static void compare(std::string &out, const char *what, int expected, int actual)
{
    // Both sides are reduced to true or false first, so a widget call that returns some non-zero
    // value other than 1 still matches an expected 1.
    if (expected != ANY && (expected != 0) != (actual != 0))
        out += std::string(what) + (expected ? " should be" : " should not be") + "; ";
}

// Every way the page differs from the state, or "" when it shows exactly that state.
static std::string differences(const page_state &state)
{
    // Differences are collected instead of stopping at the first, so one failure message describes
    // the whole page.
    std::string out;
    std::string expected = state.message != NULL ? state.message : waiting_text;
    if (state.with_reason) {
        char text[2048];
        // error_text is read at the moment of comparison, so the state must be compared before
        // another failure overwrites it.
        snprintf(text, sizeof text, state.message, error_text);
        expected = text;
    }
    const char *shown = driver_message_box->label() != NULL ? driver_message_box->label() : "(none)";
    // A reason can contain a path with "@", which a label needs in another form than the plain
    // text, so that case compares what is drawn instead of the label string. An empty error_text
    // also counts as a difference, since the page would then give no reason.
    if (state.with_reason ? !drawn_as_written(driver_message_box, expected.c_str()) || error_text[0] == '\0'
                          : expected != shown)
        out += "message is \"" + std::string(shown) + "\"; ";
    // The waiting text, as the window is built, measures a pixel taller than its box.
    if (state.message != NULL && !shown_whole(driver_message_box))
        out += "message does not fit its box; ";
    if ((int)driver_message_box->align() != state.align)
        out += "alignment is " + std::to_string((int)driver_message_box->align()) + "; ";
    compare(out, "Back active", state.back, driver_back_button->active());
    compare(out, "Cancel active", state.cancel, driver_cancel_button->active());
    compare(out, "Next active", state.next, driver_next_button->active());
    // The wording follows the expected callback: if next_callback was expected the report is "Next
    // would not go on", otherwise "Next would not install".
    if (driver_next_button->callback() != state.next_does)
        out += state.next_does == next_callback ? "Next would not go on; " : "Next would not install; ";
    compare(out, "Next focused", state.next_focused, Fl::focus() == driver_next_button);
    compare(out, "Skip shown", state.skip_shown, driver_skip_button->visible());
    compare(out, "Skip active", state.skip_active, driver_skip_button->active());
    compare(out, "Update shown", state.update_shown, driver_update_button->visible());
    compare(out, "Update active", state.update_active, driver_update_button->active());
    if (driver_skip_button->callback() != skip_driver_callback)
        out += "Skip has another callback; ";
    if (driver_update_button->callback() != update_driver_callback)
        out += "Update has another callback; ";
    return out;
}

// The check is a one-shot timeout: it has run once it is no longer pending.
static bool run_check()
{
    // The condition also holds if no timeout was ever set, so a true result does not prove that
    // the check did its work; callers compare the page afterwards.
    return run_until([] { return !Fl::has_timeout(driver_check); });
}

// The window is built once, with the home folder the test set: each test needs a process of its
// own, as CTest gives.
static bool build_window()
{
    // A false result means that this process cannot have a fresh window; the driver_page_test
    // fixture then skips its test.
    if (!build_window_once(getenv("HOME")))
        return false;
    main_window->show();
    // Has to be read now, because the first check puts another text in the box.
    waiting_text = driver_message_box->label();
    return true;
}

// The button is found by its position among the page's children, so adding or reordering widgets
// there changes what this returns. The same goes for folder_back().
static Fl_Widget *welcome_next() { return welcome_page->child(11); }
static Fl_Widget *folder_back() { return folder_page->child(8); }

static std::string payload_inf_name()
{
    // The first name with the suffix wins; a payload without one gives "".
    for (int i = 0; i < PAYLOAD_COUNT; i++)
        if (has_suffix(payload_name[i], ".inf"))
            return payload_name[i];
    return "";
}

// The user's world: a home, the temporary directory the INF is staged in, and the INF store.
// The temporary directory's name has an "@", which FLTK labels take for a symbol.
struct world {
    // Members are initialised in the order of declaration: home, tmp and store need root, and
    // staged needs tmp. Moving one above what it is built from would read an object that does not
    // exist yet.
    temp_folder root;
    std::string home = root.path() + "home/", tmp = root.path() + "me@tmp/", store = root.path() + "store/";
    std::string staged = tmp + payload_inf_name();

    world()
    {
        root.make_dir("home");
        root.make_dir("me@tmp");
        root.make_dir("store");
        point_at(tmp);
    }

    // Changes the environment of the calling process, not the object, which is why it can be
    // const. Called in a child, it leaves the parent's variables as they were. The argument has to
    // end in "/", because its last character is cut off.
    void point_at(const std::string &temporary) const
    {
        use_home(home);
        // Without its trailing "/", as the variable is usually set.
        setenv("TMPDIR", temporary.substr(0, temporary.size() - 1).c_str(), 1);
        // Names the folder that takes the place of the Windows INF store for the driver code.
        setenv("VANTORIX_SETUP_STORE", store.c_str(), 1);
    }

    // The store's files that hold the payload's INF, byte for byte.
    int copies_in_store() const
    {
        // The index goes straight into the payload arrays, so the payload has to contain an INF.
        int index = payload_find(payload_inf_name().c_str());
        std::string bytes((const char *)payload_data[index], payload_size[index]);
        int copies = 0;
        // Files are matched by content at any depth, so the count does not depend on the name or
        // subfolder that the store gives a copy. Other files, such as windows-version.txt, do not
        // match.
        for (const auto &entry : fs::recursive_directory_iterator(store))
            if (entry.is_regular_file() && read_file(entry.path().string()) == bytes)
                copies++;
        return copies;
    }
};

// Runs work in a child process and returns its exit status: 0 when it succeeded.
static int in_child(const std::function<int()> &work)
{
    // Empties the stdio buffers before the fork; otherwise the child would inherit pending output
    // and could write it a second time.
    fflush(NULL);
    pid_t child = fork();
    if (child < 0)
        return -1;
    // _exit() ends the child without unwinding or exit handlers, so the destructors of the
    // parent's objects, such as its world, do not run in the child.
    if (child == 0)
        _exit(work());
    int status = 0;
    // A child killed by a signal did not exit by itself and gives -1, which no test here takes for
    // success or for its own codes 1 and 3.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// What an earlier run of the installer leaves: the payload's INF in the store.
static int install_in_another_run(const world &w)
{
    // A temporary directory of its own keeps this run from creating or rewriting w.staged, which
    // the tests look at later.
    std::string other_tmp = w.root.path() + "other-run/";
    fs::create_directory(other_tmp);
    // The child keeps the engine's globals of this process untouched: the page under test starts
    // as if it had never staged or installed anything.
    return in_child([&] {
        w.point_at(other_tmp);
        // Succeeds if at least one INF was staged and the installation returned 0; staging nothing
        // is a failure here, because the store would stay empty.
        return stage_driver_infs() > 0 && install_missing_infs() == 0 ? 0 : 1;
    });
}

// Gives the world to nobody and becomes nobody; returns false when that is not possible.
static bool become_nobody(const world &w)
{
    struct passwd *nobody = getpwnam("nobody");
    if (nobody == NULL)
        return false;
    // Ownership has to change while the process is still root. lchown() changes a symbolic link
    // itself and not the file it points to.
    for (const auto &entry : fs::recursive_directory_iterator(w.root.path()))
        if (lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
            return false;
    // The iterator visits what is inside the folder but not the folder itself, so that one is
    // changed separately.
    if (lchown(w.root.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
        return false;
    // The group goes first: after setuid() the process no longer has the right to change it.
    return setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
}

// Arrives at the driver page from the welcome page, as a person does; returns how the page
// differs from the states expected before the check (null: not compared) and after it.
static std::string arrive_and_check(const page_state &after, const page_state *before = &checking)
{
    // Pressing Next runs its callback at once, but the check waits for the event loop. That gap is
    // where the "before" state can be compared; run_check() then lets the timeout fire. An empty
    // result means that both comparisons matched.
    setup_wizard->value(welcome_page);
    welcome_next()->do_callback();
    if (setup_wizard->value() != driver_page)
        return "Next on the welcome page did not show the driver page";
    std::string shown_before = before != NULL ? differences(*before) : "";
    if (!shown_before.empty())
        return std::string("before the check, not ") + before->name + ": " + shown_before;
    if (!run_check())
        return "the check never ran";
    std::string shown = differences(after);
    return shown.empty() ? "" : std::string("after the check, not ") + after.name + ": " + shown;
}

// The Windows our layer reports, as written in the store.
static void report_windows(const world &w, const char *version)
{
    // With null no file is written, and the store says nothing about the Windows version.
    if (version != NULL)
        w.root.write("store/windows-version.txt", version);
}

struct first_check_case {
    // Also becomes part of the gtest test name, so it has to be unique and made of letters, digits
    // and underscores.
    const char *name;
    const char *windows;  // windows-version.txt; null: none, Windows 7
    // In order: run the page as nobody in a child, leave the temporary directory usable, and put
    // the INF in the store beforehand.
    bool as_nobody, staging_possible, installed_before;
    const page_state *shows;
    bool stages;  // whether the check writes the INF into the temporary directory
};

// To read a row, take windows_11_not_administrator_inf_in_store: the store gets the INF and the
// version "10.0\r\n", nobody opens the page, it shows in_windows, nothing is staged, and the store
// still has its one copy. Some versions end in a line break and some do not, so both forms are
// covered.
static const first_check_case first_checks[] = {
    {"empty_store", NULL, false, true, false, &needs_administrator, true},
    {"inf_already_in_store", NULL, false, true, true, &installed_administrator, true},
    {"nothing_could_be_staged", NULL, false, false, false, &not_checked, false},
    {"nothing_could_be_staged_inf_in_store", NULL, false, false, true, &not_checked, false},
    {"not_administrator_empty_store", NULL, true, true, false, &needs_not_administrator, true},
    {"not_administrator_inf_already_in_store", NULL, true, true, true, &installed_not_administrator, true},
    {"not_administrator_nothing_could_be_staged", NULL, true, false, false, &not_checked, false},
    {"xp_empty_store", "5.1", false, true, false, &needs_administrator, true},
    {"vista_not_administrator_inf_in_store", "6.0\n", true, true, true, &installed_not_administrator, true},
    {"windows_10", "10.0", false, true, false, &in_windows, false},
    {"windows_11_not_administrator_inf_in_store", "10.0\r\n", true, true, true, &in_windows, false},
    {"windows_10_nothing_could_be_staged", "10.0", false, false, false, &in_windows, false},
    {"windows_7_32_bit_on_64_bit", "6.1 wow64", false, true, false, &needs_64_bit, false},
    {"windows_7_32_bit_on_64_bit_inf_in_store", "6.1 wow64", false, true, true, &needs_64_bit, false},
    {"windows_7_32_bit_on_64_bit_not_administrator", "6.1 wow64", true, true, false, &needs_64_bit, false},
    {"windows_10_32_bit_on_64_bit", "10.0 wow64", false, true, false, &in_windows, false},
    // The demo payload's INF has no catalog, which these two would need.
    {"windows_8", "6.2", false, true, false, &needs_signed, false},
    {"windows_8_1_not_administrator_inf_in_store", "6.3", true, true, true, &needs_signed, false},
    {"version_unreadable_is_an_older_windows", "ten", false, true, false, &needs_administrator, true},
};

// Empty on purpose of the parameter alone: the world is a local of the test, built after the row
// is known.
class first_check : public testing::TestWithParam<first_check_case> {};

TEST_P(first_check, shows_the_state_that_the_windows_the_store_and_the_user_call_for)
{
    const first_check_case &c = GetParam();
    world w;
    // Comes before report_windows(), so the earlier run finds no version in the store, whatever
    // version the row gives the page.
    if (c.installed_before) {
        ASSERT_EQ(0, install_in_another_run(w)) << "the INF could not be put in the store beforehand";
    }
    report_windows(w, c.windows);
    // A regular file under the directory's name makes creating files below it fail even for root,
    // whom permission bits would not stop.
    if (!c.staging_possible) {
        fs::remove(w.tmp);
        w.root.write("me@tmp", "a file where the temporary directory belongs");
    }
    if (c.as_nobody && geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the page as nobody in a child";
    if (main_window != NULL)
        GTEST_SKIP() << "run each test in a process of its own, as ctest does";
    // Taken after the INF and the version file are in place, so a later difference can come only
    // from the page.
    file_tree store_before = read_tree(w.store);

    if (!c.as_nobody) {
        build_window();
        EXPECT_EQ("", arrive_and_check(*c.shows));
        // The rows point at the shared state objects, so comparing addresses is enough to tell
        // which state is expected. The flag is expected for each state except not_checked,
        // including those that stage nothing because Windows does not call for it.
        EXPECT_EQ(c.shows != &not_checked, driver_check_ran != 0) << "a check that staged nothing did not run";
        EXPECT_EQ(c.shows == &installed_administrator, driver_done != 0);
    } else {
        // The widgets and flags change in the child and are lost with it, so the page is compared
        // there and the text goes to stderr. What it writes to disk remains, and the parent checks
        // that below for both kinds of user.
        int status = in_child([&] {
            if (!become_nobody(w))
                return 3;
            build_window();
            std::string shown = arrive_and_check(*c.shows);
            if (!shown.empty()) {
                fprintf(stderr, "%s\n", shown.c_str());
                return 1;
            }
            return 0;
        });
        EXPECT_EQ(0, status) << "1: the page differs (see above); 3: could not become nobody";
    }
    EXPECT_EQ(c.stages, fs::is_regular_file(w.staged)) << w.staged;
    EXPECT_EQ(tree_items(store_before), tree_items(read_tree(w.store))) << "the check writes nothing to the store";
    EXPECT_EQ(c.installed_before ? 1 : 0, w.copies_in_store());
}

// gtest finds this by the type of its argument and prints the name instead of the raw bytes of the
// row.
static void PrintTo(const first_check_case &c, std::ostream *out)
{
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(driver_page, first_check, testing::ValuesIn(first_checks),
                         [](const testing::TestParamInfo<first_check_case> &info) { return info.param.name; });

TEST(driver_page, skip_then_back_leaves_next_inactive_for_a_non_administrator)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the page as nobody in a child";
    world w;
    // The whole walk happens in one child, because the window and the rights of nobody exist there
    // alone. Each later step runs only while shown is empty, so the first failure is the one
    // reported.
    int status = in_child([&] {
        if (!become_nobody(w))
            return 3;
        build_window();
        std::string shown = arrive_and_check(needs_not_administrator);
        if (shown.empty()) {
            driver_skip_button->do_callback();
            // Skip turns Next on, which is what makes the way back worth testing: the next check
            // has to turn it off again.
            if (setup_wizard->value() != folder_page || !driver_next_button->active())
                shown = "Skip did not go on to the folder page with Next usable";
        }
        if (shown.empty()) {
            folder_back()->do_callback();
            if (!run_check())
                shown = "the check never ran";
            else
                shown = differences(needs_not_administrator);
        }
        if (!shown.empty()) {
            fprintf(stderr, "%s\n", shown.c_str());
            return 1;
        }
        return 0;
    });
    EXPECT_EQ(0, status) << "1: the page differs (see above); 3: could not become nobody";
}

class driver_page_test : public testing::Test {
protected:
    // Constructed before SetUp() runs, so the environment variables are set when the window is
    // built.
    world w;

    void SetUp() override
    {
        if (!build_window())
            GTEST_SKIP() << "run each test in a process of its own, as ctest does";
    }
};

TEST_F(driver_page_test, next_installs_the_inf_and_back_shows_installed_without_a_new_check)
{
    ASSERT_EQ("", arrive_and_check(needs_administrator));
    // Runs the installation before it returns, so the results can be checked on the next lines
    // without the event loop.
    driver_next_button->do_callback();
    EXPECT_EQ(folder_page, setup_wizard->value());
    EXPECT_EQ(1, driver_done);
    EXPECT_EQ(1, w.copies_in_store());
    EXPECT_EQ(install_driver_callback, driver_next_button->callback()) << "kept until the next check";

    // A new check would find the store gone and ask for the installation again.
    fs::rename(w.store, w.root.path() + "store-gone");
    folder_back()->do_callback();
    ASSERT_EQ(driver_page, setup_wizard->value());
    ASSERT_TRUE(run_check());
    // This state expects next_callback, so the check has also replaced the install callback that
    // was still on Next a moment ago.
    EXPECT_EQ("", differences(installed_administrator));

    // Back to the welcome page and Next again: the known state only.
    driver_back_button->do_callback();
    ASSERT_EQ(welcome_page, setup_wizard->value());
    // The installed state is expected before the timeout as well: once the installation is known,
    // the arrival does not show the waiting text.
    EXPECT_EQ("", arrive_and_check(installed_administrator, &installed_administrator));
    driver_next_button->do_callback();
    EXPECT_EQ(folder_page, setup_wizard->value());
}

TEST_F(driver_page_test, nothing_staged_then_skip_and_back_checks_again_once_the_temporary_directory_works)
{
    fs::remove(w.tmp);
    w.root.write("me@tmp", "a file where the temporary directory belongs");
    ASSERT_EQ("", arrive_and_check(not_checked));
    EXPECT_NE(nullptr, strstr(error_text, "me@tmp")) << "the reason names the temporary directory: " << error_text;
    driver_skip_button->do_callback();
    EXPECT_EQ(folder_page, setup_wizard->value());
    EXPECT_TRUE(driver_next_button->active());

    // The path is written without the final "/" of w.tmp, because a plain file lies there now and
    // a trailing slash would ask for a directory.
    fs::remove(w.root.path() + "me@tmp");
    fs::create_directory(w.tmp);
    folder_back()->do_callback();
    ASSERT_EQ(driver_page, setup_wizard->value());
    ASSERT_TRUE(run_check());
    // A check that could not stage is not remembered, so this arrival stages and checks afresh.
    // After a completed check, Skip and Back keep the earlier result instead.
    EXPECT_EQ("", differences(needs_administrator));
    EXPECT_TRUE(fs::is_regular_file(w.staged));
    EXPECT_EQ(1, driver_check_ran);
}

TEST_F(driver_page_test, windows_10_next_goes_on_and_every_arrival_shows_the_same)
{
    report_windows(w, "10.0");
    ASSERT_EQ("", arrive_and_check(in_windows));
    driver_next_button->do_callback();
    EXPECT_EQ(folder_page, setup_wizard->value());
    EXPECT_EQ(0, w.copies_in_store());
    folder_back()->do_callback();
    ASSERT_TRUE(run_check());
    EXPECT_EQ("", differences(in_windows));
    EXPECT_FALSE(fs::exists(w.staged)) << "staged on Windows 10";
}

TEST_F(driver_page_test, skip_then_back_asks_again_without_staging_or_checking_again)
{
    ASSERT_EQ("", arrive_and_check(needs_administrator));
    driver_skip_button->do_callback();
    EXPECT_EQ(folder_page, setup_wizard->value());
    EXPECT_EQ(0, driver_done);
    // Skip has replaced the install callback, so pressing Next after it would go on and not
    // install.
    EXPECT_EQ(next_callback, driver_next_button->callback());
    EXPECT_TRUE(driver_next_button->active());

    // Installed meanwhile by other means: a new check would notice, new staging would rewrite the file.
    ASSERT_EQ(0, install_in_another_run(w));
    // Read after the other run, which stages in its own directory, so a changed time could come
    // only from this page staging again.
    fs::file_time_type staged_at = fs::last_write_time(w.staged);
    folder_back()->do_callback();
    ASSERT_EQ(driver_page, setup_wizard->value());
    ASSERT_TRUE(run_check());
    EXPECT_EQ("", differences(needs_administrator));
    EXPECT_TRUE(staged_at == fs::last_write_time(w.staged)) << "staged again";
    EXPECT_EQ(0, driver_done);
}

TEST_F(driver_page_test, a_failed_install_shows_the_error_and_next_retries)
{
    ASSERT_EQ("", arrive_and_check(needs_administrator));
    std::string aside = w.root.path() + "aside.inf";
    // The check has already run, so the page still offers the installation, which then fails for
    // lack of its file.
    fs::rename(w.staged, aside);
    driver_next_button->do_callback();
    EXPECT_EQ(driver_page, setup_wizard->value());
    EXPECT_EQ(0, driver_done);
    EXPECT_TRUE(drawn_as_written(driver_message_box, error_text)) << driver_message_box->label();
    // 28 is the length of the heading with its line break, so the comparison stops there and
    // leaves the details after it open.
    EXPECT_EQ(0, strncmp(error_text, "Driver Installation Failed.\n", 28)) << error_text;
    EXPECT_NE(nullptr, strstr(error_text, w.staged.c_str())) << "the message names the staged INF";
    EXPECT_EQ(top_left, (int)driver_message_box->align());
    EXPECT_TRUE(driver_next_button->active());
    EXPECT_EQ(install_driver_callback, driver_next_button->callback());
    EXPECT_TRUE(driver_skip_button->visible());
    EXPECT_EQ(0, w.copies_in_store());

    // The failure stays on the page until a check on the next arrival replaces it.
    driver_skip_button->do_callback();
    folder_back()->do_callback();
    EXPECT_TRUE(drawn_as_written(driver_message_box, error_text)) << driver_message_box->label();
    ASSERT_TRUE(run_check());
    // The INF is still set aside here, yet the page asks for the installation again: it uses the
    // result of the earlier check and does not look for the staged file.
    EXPECT_EQ("", differences(needs_administrator));

    // Nothing has staged the INF again, so the retry works only with the file back at its old
    // path.
    fs::rename(aside, w.staged);
    driver_next_button->do_callback();
    EXPECT_EQ(folder_page, setup_wizard->value());
    EXPECT_EQ(1, driver_done);
    EXPECT_EQ(1, w.copies_in_store());
}

// Fills the stack where a returned callback's local buffer lay.
static void __attribute__((noinline)) scribble_stack()
{
    // volatile keeps the compiler from dropping writes that nobody reads, and noinline gives the
    // buffer a stack frame of its own, over the area the callback has just left.
    volatile char junk[8192];
    for (size_t i = 0; i < sizeof junk; i++)
        junk[i] = 'X';
}

TEST_F(driver_page_test, update_driver_with_no_matching_device_counts_zero)
{
    ASSERT_EQ(0, install_in_another_run(w));
    ASSERT_EQ("", arrive_and_check(installed_administrator));
    driver_update_button->do_callback();
    // Has to follow the callback directly: a label that still pointed into the callback's buffer
    // would now read as "X" characters and fail the comparison below.
    scribble_stack();
    EXPECT_STREQ("USB Serial driver is installed.\n\n0 devices updated", driver_message_box->label());
    EXPECT_TRUE(driver_message_box->is_label_copied()) << "the text was built in the callback's own buffer";
    EXPECT_EQ(centred, (int)driver_message_box->align());
    EXPECT_EQ(driver_page, setup_wizard->value());

    // The next arrival shows the plain installed text again.
    driver_back_button->do_callback();
    // The "before" state is not compared, because the box may still hold the count of updated
    // devices until the check runs.
    EXPECT_EQ("", arrive_and_check(installed_administrator, NULL));
}

// Linux with no store standing in for Windows': nothing to install, Next goes on, and the page
// says whether this user may open the boards' ports, by the group of a device node of the test's
// own, and how to join it.
TEST(driver_page, linux_says_whether_the_user_may_open_the_serial_ports)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the node a group and run the page as nobody";
    struct passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nullptr, nobody);
    // Looks upwards from 4242 for a number without a group name, so the expected text can show the
    // number: if 4242 is taken and 4243 is free, it says "4243".
    gid_t port_group = 4242;
    while (getgrgid(port_group) != NULL)
        port_group++;
    world w;
    // The world has set this variable; without it, the page takes the Linux path instead of the
    // simulated Windows.
    unsetenv("VANTORIX_SETUP_STORE");
    w.root.make_dir("dev");
    w.root.write("dev/ttyACM0", "");
    std::string node = w.root.path() + "dev/ttyACM0";
    ASSERT_EQ(0, chown(node.c_str(), 0, port_group));
    // Owner and group may read and write, others may do nothing, so for nobody the answer depends
    // on group membership alone.
    ASSERT_EQ(0, chmod(node.c_str(), 0660));
    // Lets nobody pass through the root folder to reach the node, as this test leaves the folder
    // with its owner.
    ASSERT_EQ(0, chmod(w.root.path().c_str(), 0755));
    setenv("VANTORIX_SERIAL_DEVICES", (w.root.path() + "dev").c_str(), 1);
    static const char in_linux[] = "Linux includes the USB Serial driver: nothing needs to be installed.\n\n";
    const std::string may_not = std::string(in_linux) + "To open the boards' serial ports, this user must be in "
                                "the group \"" + std::to_string(port_group) + "\".  Run this command, then log in "
                                "again:\n\n    sudo usermod -a -G " + std::to_string(port_group) + " nobody";
    const std::string may = std::string(in_linux) + "This user may open the boards' serial ports.  Just click \"Next\".";
    struct Case {
        const char *name;
        bool as_nobody, in_group;
        std::string message;
    };
    const Case cases[] = {
        {"nobody in the port's group", true, true, may},
        {"nobody outside it", true, false, may_not},
        {"root", false, false, may},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The row borrows the text of c.message, which lives as long as the cases array.
        // with_reason is false, so the text is compared as it is and not used as a format.
        const page_state in_linux_state = {c.name, c.message.c_str(), false, top_left, 1, 1, 1, next_callback,
                                           ANY, 0, ANY, 0, ANY};
        // Each case needs its own child: the window can be built once per process, and a process
        // that has become nobody cannot return to root for the next case.
        int status = in_child([&] {
            // become_nobody() would not do here, as it gives the node itself to nobody. A count of
            // 0 drops the inherited supplementary groups, and 1 leaves just the port's group. Both
            // steps need root, so setuid() comes last.
            if (c.as_nobody && (setgroups(c.in_group ? 1 : 0, &port_group) != 0 || setgid(nobody->pw_gid) != 0 ||
                                setuid(nobody->pw_uid) != 0))
                return 3;
            build_window();
            std::string shown = arrive_and_check(in_linux_state);
            if (!shown.empty()) {
                fprintf(stderr, "%s\n", shown.c_str());
                return 1;
            }
            return 0;
        });
        EXPECT_EQ(0, status) << "1: the page differs (see above); 3: could not become nobody";
    }
}
