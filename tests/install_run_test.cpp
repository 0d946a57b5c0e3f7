// The copy page's install run with the real event loop: the whole chain to the finished page,
// and the error page with its advice when an entry fails.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Browser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_draw.H>
#include <errno.h>
#include <filesystem>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "install/install.h"
#include "install/install_record.h"
#include "payload/payload.h"
#include "platform/file_system.h"
#include "tests/support/arduino_fixture.h"
#include "tests/support/drawn_label.h"
#include "tests/support/event_loop.h"
#include "tests/support/file_tree.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_fixture.h"
#include "tools/png_file.h"
#include "ui/ui.h"

// Installs into throwaway folders by firing the callbacks of the installer's real widgets and
// turning FLTK's event loop until a page or label shows the outcome, then compares labels, globals
// and files on disk. A test lays out its folder tree and sets the home folder first, because the
// window reads the home when it is built and is built once per process. The widgets and globals
// such as arduino_dir and error_text are shared state, so a test with several runs must put back
// what the last run left. The drawing test at the end starts no install: it fills the error
// globals by hand and measures the pixels.
static const char jar_message[] = "Unable to open file \"lib/pde.jar\".";
// A fragment of the longer advice, matched with find, so that tests can check both its presence
// and its absence.
static const char anti_virus[] = "Anti-virus software can sometimes falsely interfere";

// An Arduino folder of the test payload's release ("dir:lib"), the user's documents folder.
static std::string make_home(const temp_folder &home, bool with_jar)
{
    // The trailing slash is kept throughout: callers append relative names directly, and the first
    // test compares this string with arduino_dir character by character.
    std::string arduino = home.path() + "Documents/";
    home.make_dir("Documents/lib");
    if (with_jar) {
        // EXPECT rather than ASSERT, because googletest's ASSERT macros return without a value and
        // so do not compile in a function that returns a string.
        EXPECT_EQ(0, write_jar(arduino + "lib/pde.jar", {{"processing/app/Base.class", "the editor's own"}}));
    }
    use_home(home.path());
    return arduino;
}

// The window is built once, with the home folder the test set: each test needs a process of its
// own, as CTest gives.
static bool build_window()
{
    // False makes most callers skip their test: a window already built would still point at
    // another test's home folder.
    if (!build_window_once(getenv("HOME")))
        return false;
    main_window->show();
    return true;
}

// Waiting loops test this beside finished_page, so that a failed run ends the wait at once and its
// message can be reported.
static bool shows_error()
{
    return strcmp(copy_status_label->label(), "ERROR !!!") == 0;
}

// Jumps straight to the copy page, so the run uses whatever arduino_dir holds and whatever
// libraries are ticked. Going back to the page also matters for repeated runs: with the wizard
// still on finished_page, a wait for that page would end before the new run had done anything.
static void install_from_copy_page()
{
    setup_wizard->value(copy_page);
    install_button->do_callback();
}

TEST(install_run, goes_through_every_entry_to_the_finished_page)
{
    temp_folder home;
    std::string arduino = make_home(home, true);
    if (!build_window())
        GTEST_SKIP() << "run each test in a process of its own, as ctest does";
    // The window must have found the folder by itself. If it had settled on another, the file
    // checks below would look in the wrong place.
    ASSERT_STREQ(arduino.c_str(), arduino_dir);
    install_from_copy_page();
    // No event has been handled since the callback, so these four checks show that the callback
    // itself locks the buttons and sets the label, before the first entry is copied.
    EXPECT_FALSE(install_button->active());
    EXPECT_FALSE(copy_back_button->active());
    EXPECT_FALSE(copy_cancel_button->active());
    EXPECT_STREQ("Files to be installed:", copy_status_label->label());

    // The bar is back at 0 when the run ends, so its peak has to be sampled while waiting, inside
    // the condition.
    float highest = 0;
    ASSERT_TRUE(run_until([&] {
        highest = std::max(highest, copy_progress->value());
        return setup_wizard->value() == finished_page || shows_error();
    })) << "the run neither finished nor failed";
    EXPECT_EQ(finished_page, setup_wizard->value()) << copy_message_box->label();
    // The bar counts payload entries, not bytes: its peak equals the number of entries.
    EXPECT_EQ((float)PAYLOAD_COUNT, highest);
    EXPECT_EQ(0.0f, copy_progress->value());
    EXPECT_STREQ("Files to be installed:", copy_status_label->label());
    // The message box still holds the name of the last entry copied.
    EXPECT_STREQ("boards.txt", copy_message_box->label());
    EXPECT_FALSE(install_button->active());
    EXPECT_EQ("zorbel.name=Zorbel One\nzorbel.build.mcu=atmega328p\n", read_file(arduino + "hardware/zorbel/boards.txt"));
    EXPECT_EQ("stand-in program\n", read_file(arduino + "hardware/tools/zorbel/zorbel_post_compile.exe"));
    // A member absent from the jar reads as an empty string here, so it fails the comparison
    // instead of stopping the test.
    EXPECT_EQ("stand-in class bytes\n", archive_members(arduino + "lib/pde.jar")["zorbel/Probe.class"]);
}

// Tells a refusal that can be retried from a failure half way: both show the error label, but
// after a failure with entries already written Install stays inactive.
static bool shows_refusal()
{
    return shows_error() && install_button->active();
}

// A tmpfs of the test's own (root only), mounted on folder and then changed in place.
struct test_disk {
    // Without root the mount fails and mounted stays false. Nothing is reported here; the cases
    // that need the disk see the flag and are skipped.
    test_disk(const std::string &folder, const char *options) : path(folder)
    {
        mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
    }
    ~test_disk()
    {
        // MNT_DETACH takes the mount out of the tree even if something in it is still open. The
        // disks are declared after the temp_folder they lie in, so they are destroyed, and
        // unmounted, before it.
        if (mounted)
            umount2(path.c_str(), MNT_DETACH);
    }
    bool remount(unsigned long flags, const char *options) const
    {
        // MS_REMOUNT changes the flags and size of the existing mount and keeps its files, which
        // lets a case add or lift its obstacle around a folder that is already filled. Source and
        // type are ignored for a remount, hence the NULLs.
        return mounted && mount(NULL, path.c_str(), NULL, MS_REMOUNT | flags, options) == 0;
    }
    std::string path;
    bool mounted;
};

// Each refusal of the check before the first write, through the real window: the message, the
// system's reason on its own line, the advice for its kind, Install and Back usable, nothing
// written; then the cause removed, and Install again runs to the finished page.
TEST(install_run, a_refusal_writes_nothing_and_install_again_completes_once_its_cause_is_gone)
{
    temp_folder home;
    make_home(home, true);
    if (!build_window())
        GTEST_SKIP() << "run each test in a process of its own, as ctest does";
    bool root = geteuid() == 0;
    int held_lock = -1;
    home.make_dir("disk");
    home.make_dir("readonly");
    test_disk disk(home.path() + "disk", "size=256k"), readonly(home.path() + "readonly", "size=64m");
    struct Case {
        const char *name;
        std::string folder;
        std::function<bool(const std::string &)> cause, remove;
        const char *message, *reason, *advice;
    };
    const Case cases[] = {
        {"a read-only disk", "readonly/",
         [&readonly](const std::string &) { return readonly.remount(MS_RDONLY, "size=64m"); },
         [&readonly](const std::string &) { return readonly.remount(0, "size=64m"); },
         "The file \"lib/pde.jar\" cannot be changed.", "Read-only file system", anti_virus},
        {"an immutable jar", "immutable/",
         [root](const std::string &a) {
             return root && system(("chattr +i '" + a + "lib/pde.jar' 2>/dev/null").c_str()) == 0;
         },
         [](const std::string &a) { return system(("chattr -i '" + a + "lib/pde.jar'").c_str()) == 0; },
         "The file \"lib/pde.jar\" cannot be changed.", "Operation not permitted", anti_virus},
        {"a lock another run holds", "locked/",
         [&held_lock](const std::string &a) {
             mkdir((a + record_folder).c_str(), 0777);
             held_lock = lock_file((a + record_folder + record_lock_name).c_str());
             return held_lock >= 0;
         },
         [&held_lock](const std::string &) {
             unlock_file(held_lock);
             return true;
         },
         "Another install is changing this Arduino folder. Wait until it has finished, then try again.", NULL,
         "\n\nLet the other install finish first.\n"},
        {"a full disk", "disk/",
         [&disk](const std::string &) { return disk.mounted; },
         [&disk](const std::string &) { return disk.remount(0, "size=64m"); },
         "Not enough room on the disk: the install needs ", NULL, "\n\nFree at least "},
        {"a link the folder's user laid at the record folder", "linked/",
         [&home](const std::string &a) {
             home.make_dir("elsewhere");
             return symlink((home.path() + "elsewhere").c_str(), (a + "vantorix-record").c_str()) == 0;
         },
         [](const std::string &a) { return unlink((a + "vantorix-record").c_str()) == 0; },
         "The Arduino folder holds a link at \"vantorix-record\": the installer follows no link in it.", NULL,
         "\n\nReplace the link \"vantorix-record\" with a real folder or file.\n"},
        {"no jar", "nojar/", [](const std::string &a) { return unlink((a + "lib/pde.jar").c_str()) == 0; },
         [](const std::string &a) {
             return write_jar(a + "lib/pde.jar", {{"processing/app/Base.class", "the editor's own"}}) == 0;
         },
         jar_message, NULL, anti_virus},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = home.path() + c.folder;
        home.make_dir(c.folder + "lib");
        ASSERT_EQ(0, write_jar(folder + "lib/pde.jar", {{"processing/app/Base.class", "the editor's own"}}));
        if (!c.cause(folder)) {
            c.remove(folder);
            printf("skipped %s: the cause cannot be made here\n", c.name);
            continue;
        }
        file_tree before = read_tree(folder);
        strcpy(arduino_dir, folder.c_str());
        install_from_copy_page();
        bool refused = run_until(shows_refusal);
        file_tree after = read_tree(folder);
        std::string shown = copy_message_box->label();
        EXPECT_TRUE(c.remove(folder));
        ASSERT_TRUE(refused) << shown;
        EXPECT_EQ(before, after);
        EXPECT_EQ(0u, shown.find(c.message)) << shown;
        if (c.reason != NULL) {
            EXPECT_NE(std::string::npos, shown.find(std::string("\n") + c.reason + "\n")) << shown;
        }
        EXPECT_NE(std::string::npos, shown.find(c.advice)) << shown;
        EXPECT_NE(std::string::npos, shown.find("Click \"Install\" to try again, or \"Back\"")) << shown;
        EXPECT_STREQ("Nothing was installed: see why below", copy_subtitle_label->label());
        EXPECT_TRUE(install_button->active() && copy_back_button->active() && copy_cancel_button->active());
        EXPECT_EQ(copy_page, setup_wizard->value());

        install_button->do_callback();
        EXPECT_EQ(12, copy_message_box->labelsize()) << "the file names at the size the advice may have taken";
        ASSERT_TRUE(run_until([] { return setup_wizard->value() == finished_page || shows_error(); }));
        EXPECT_EQ(finished_page, setup_wizard->value()) << copy_message_box->label();
        EXPECT_EQ("stand-in class bytes\n", archive_members(folder + "lib/pde.jar")["zorbel/Probe.class"]);
    }
}

// After a refusal with advice of its own kind, a folder that can no longer be opened gets the advice
// for that failure alone: neither the last refusal's kind nor its kind of file.
TEST(install_run, a_folder_that_cannot_be_opened_gets_none_of_the_last_refusals_advice)
{
    temp_folder home;
    std::string arduino = make_home(home, true);
    if (!build_window())
        GTEST_SKIP() << "run each test in a process of its own, as ctest does";
    int held_lock = -1;
    struct Case {
        const char *name;
        std::function<bool()> cause;
        const char *advice;
    };
    const Case cases[] = {
        {"a lock another run holds",
         [&] {
             mkdir((arduino + record_folder).c_str(), 0777);
             held_lock = lock_file((arduino + record_folder + record_lock_name).c_str());
             return held_lock >= 0;
         },
         "Let the other install finish first."},
        {"no jar", [&] { return unlink((arduino + "lib/pde.jar").c_str()) == 0; }, anti_virus},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string moved = home.path() + "moved/";
        // Both folders must go: the first case leaves its tree in moved, and rename fails onto a
        // folder that is not empty. make_home then lays a fresh tree with a jar and without a
        // lock.
        std::filesystem::remove_all(arduino);
        std::filesystem::remove_all(moved);
        make_home(home, true);
        ASSERT_TRUE(c.cause());
        install_from_copy_page();
        ASSERT_TRUE(run_until(shows_refusal));
        std::string first = copy_message_box->label();
        // The advice has to appear the first time, otherwise its absence after the second press
        // would prove nothing.
        EXPECT_NE(std::string::npos, first.find(c.advice)) << first;
        if (held_lock >= 0)
            unlock_file(held_lock);
        // Reset so that the jar case, which takes no lock, does not release the same descriptor
        // again.
        held_lock = -1;

        // arduino_dir still names the old path, so the second press meets a folder that no longer
        // exists.
        ASSERT_EQ(0, rename(arduino.c_str(), moved.c_str()));
        install_button->do_callback();
        ASSERT_TRUE(run_until(shows_refusal));
        std::string shown = copy_message_box->label();
        EXPECT_EQ(0u, shown.find("Unable to open the Arduino folder \"")) << shown;
        EXPECT_EQ(std::string::npos, shown.find("Let the other install finish first.")) << shown;
        EXPECT_EQ(std::string::npos, shown.find(anti_virus)) << shown;
        EXPECT_NE(std::string::npos, shown.find("Click \"Install\" to try again")) << shown;
    }
}

// root's Install in a folder of nobody's works with nobody's rights: everything it makes is theirs.
TEST(install_run, as_root_in_a_folder_of_another_user_every_file_made_is_that_users)
{
    struct passwd *nobody = getpwnam("nobody");
    if (geteuid() != 0 || nobody == NULL)
        GTEST_SKIP() << "needs root and the user nobody";
    temp_folder home;
    std::string arduino = make_home(home, true);
    // The run works as nobody, who needs search permission on the home folder to reach Documents
    // inside it.
    chmod(home.path().c_str(), 0755);
    for (const auto &entry : std::filesystem::recursive_directory_iterator(arduino))
        ASSERT_EQ(0, lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid));
    // The recursive iterator yields what lies below the folder but not the folder itself, so that
    // is handed over separately.
    ASSERT_EQ(0, lchown(arduino.c_str(), nobody->pw_uid, nobody->pw_gid));
    if (!build_window())
        GTEST_SKIP() << "run each test in a process of its own, as ctest does";
    install_from_copy_page();
    ASSERT_TRUE(run_until([] { return setup_wizard->value() == finished_page || shows_error(); }));
    EXPECT_EQ(finished_page, setup_wizard->value()) << copy_message_box->label();
    for (const auto &entry : std::filesystem::recursive_directory_iterator(arduino)) {
        struct stat status;
        // lstat, like lchown above, looks at a link itself rather than at its target.
        ASSERT_EQ(0, lstat(entry.path().c_str(), &status));
        EXPECT_EQ(nobody->pw_uid, status.st_uid) << entry.path();
    }
    EXPECT_FALSE(working_as_folder_owner()) << "the run gives root its own rights back";
}

// FLTK takes an "@" in a label for a symbol; the message names the user's folder as it is.
TEST(install_run, a_message_naming_a_folder_with_an_at_sign_shows_the_whole_name)
{
    temp_folder home;
    // The documents folder fits, the jar's path in it is one character too long.
    std::string user = home.path() + "me@work";
    // Padded to 239 characters, plus the slash, user is 240 long. "Documents/" adds 10 and
    // "lib/pde.jar" 11, so the folder has 250 characters and the jar's path 261, above the limit
    // of 259. The temporary path with the name must itself stay within 239, as the subtraction is
    // unsigned.
    user += std::string(239 - user.size(), 'w') + "/";
    // make_dir takes a path relative to the temporary folder, so that prefix is cut off again.
    home.make_dir(user.substr(home.path().size()) + "Documents/lib");
    use_home(user);
    if (!build_window())
        GTEST_SKIP() << "run each test in a process of its own, as ctest does";
    install_from_copy_page();
    ASSERT_TRUE(run_until(shows_error));
    std::string expected = "The path \"" + user + "Documents/lib/pde.jar\" is longer than 259 characters.";
    // error_text holds the raw message with a single "@"; the doubling is found in the label
    // alone.
    ASSERT_EQ(expected, error_text);
    // The page breaks the long path to fit the box: apart from line breaks, every character shows,
    // each "@" doubled, which FLTK draws as one.
    std::string shown, written;
    // For a pair "@@" the inner at++ adds one "@" and steps over it, and the loop's own step
    // passes the second, so "me@@work" is collected as "me@work".
    for (const char *at = copy_message_box->label(); *at != '\0'; at++)
        if (*at != '\n')
            shown += at[0] == '@' && at[1] == '@' ? *at++ : *at;
    for (const char *at = refusal_advice_text(); *at != '\0'; at++)
        if (*at != '\n')
            written += *at;
    EXPECT_EQ(written, shown);
}

TEST(install_run, a_failure_on_a_library_file_has_no_anti_virus_advice)
{
    temp_folder home;
    std::string arduino = make_home(home, true);
    // A plain file has the name the installer needs for a directory, so creating that directory
    // fails even for root.
    home.write("Documents/libraries", "a file where the libraries folder belongs");
    if (!build_window())
        GTEST_SKIP() << "run each test in a process of its own, as ctest does";
    // With no library ticked, the run would not be led to the blocked folder.
    library_browser->check_all();
    install_from_copy_page();
    ASSERT_TRUE(run_until(shows_error));
    std::string shown = copy_message_box->label();
    EXPECT_EQ(0u, shown.find("Unable to create directory \"" + arduino + "libraries/\".")) << shown;
    EXPECT_EQ(std::string::npos, shown.find(anti_virus));
    // The position and the bar agree on where the run stopped, and the bar keeps its value,
    // whereas a finished run sets it back to 0. The 4 follows from the order of the test payload's
    // entries.
    EXPECT_EQ(4, install_pos);
    EXPECT_EQ(4.0f, copy_progress->value());
    // Entries were written: no retry, only Cancel.
    EXPECT_TRUE(copy_cancel_button->active());
    EXPECT_FALSE(install_button->active());
    EXPECT_FALSE(copy_back_button->active());
    EXPECT_STREQ("The install stopped: see why below", copy_subtitle_label->label());
}

TEST(install_run, without_administrator_rights_the_advice_says_how_to_get_them)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the installer as nobody in a child";
    struct passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nullptr, nobody);
    temp_folder home;
    make_home(home, false);
    // The rights are dropped in a child because a process that has given up root cannot take it
    // back. Googletest results recorded in the child would not reach the parent, so it reports
    // through its exit code, and _exit keeps it from running the parent's cleanup.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user id is nobody's, the process may no longer change its
        // group.
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            _exit(3);
        build_window();
        install_from_copy_page();
        if (!run_until(shows_error))
            _exit(4);
        const char *shown = copy_message_box->label();
        _exit(strstr(shown, "Run this installer as the folder's owner (\"sudo -u <owner>\")") != NULL &&
                      strncmp(shown, jar_message, strlen(jar_message)) == 0
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // False if a signal ended the child, in which case there is no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: wrong advice; 3: could not drop to nobody; 4: no error shown";
}

TEST(install_run, the_wizard_from_the_libraries_page_to_the_finished_page)
{
    temp_folder home;
    std::string arduino = make_home(home, true);
    if (!build_window())
        GTEST_SKIP() << "run each test in a process of its own, as ctest does";
    setup_wizard->value(folder_page);
    ASSERT_TRUE(folder_next_button->active()) << "the documents folder is the Arduino folder";
    folder_next_button->do_callback();
    ASSERT_EQ(libraries_page, setup_wizard->value());
    // Setting a button's value does not run its callback in FLTK, so the callback that ticks the
    // libraries is called separately.
    libraries_all_button->value(1);
    libraries_all_button->do_callback();
    // Found by its position among the page's children, counted from 0; a widget added before it
    // shifts the index.
    libraries_page->child(15)->do_callback();  // Next
    ASSERT_EQ(copy_page, setup_wizard->value());
    install_button->do_callback();
    ASSERT_TRUE(run_until([] { return setup_wizard->value() == finished_page || shows_error(); }));
    ASSERT_EQ(finished_page, setup_wizard->value()) << copy_message_box->label();

    file_tree tree = read_files(arduino);
    // read_files lists a jar's members as entries of their own, named by the jar's path, "!" and
    // the member.
    EXPECT_EQ("#pragma once\nvoid blink();\n", tree["libraries/Blinker/Blinker.h"]);
    EXPECT_EQ("stand-in class bytes\n", tree["lib/pde.jar!zorbel/Probe.class"]);
    EXPECT_EQ("the editor's own", tree["lib/pde.jar!processing/app/Base.class"]);
    EXPECT_EQ("stand-in program\n", tree["hardware/tools/zorbel/zorbel_post_compile.exe"]);
    EXPECT_EQ("zorbel.name=Zorbel One\nzorbel.build.mcu=atmega328p\n", tree["hardware/zorbel/boards.txt"]);
    // The add-on's record of the install lies in a folder of its own, which the undo tests check.
    for (auto at = tree.begin(); at != tree.end();)
        at = at->first.compare(0, strlen(record_folder), record_folder) == 0 ? tree.erase(at) : std::next(at);
    // The five are the files looked up above: one header, two jar members, the tool and
    // boards.txt.
    EXPECT_EQ(5u, tree.size()) << "nothing else is written: pictures, recognition and location files stay out";
}

// Install again, the window's repair, keeps a file of the add-on's that the user changed since,
// and the finished page names it; a second run with nothing changed says all was installed.
TEST(install_run, install_again_keeps_a_changed_file_and_the_finished_page_names_it)
{
    temp_folder home;
    std::string arduino = make_home(home, true);
    if (!build_window())
        GTEST_SKIP() << "run each test in a process of its own, as ctest does";
    const std::string tool = "hardware/tools/zorbel/zorbel_post_compile.exe";
    auto run_to_the_end = [] {
        install_from_copy_page();
        return run_until([] { return setup_wizard->value() == finished_page || shows_error(); }) &&
               setup_wizard->value() == finished_page;
    };
    ASSERT_TRUE(run_to_the_end()) << copy_message_box->label();
    EXPECT_STREQ("All files were installed", finished_subtitle_label->label());
    EXPECT_FALSE(finished_kept_box->visible());
    // A folder without a launcher, whose release lists boards in the Tools menu's Board itself.
    EXPECT_TRUE(finished_start_box->visible());
    EXPECT_EQ("Start the Arduino software of " + home.path() + "Documents,\nthen choose Tools > Board > Zorbel One.",
              std::string(finished_start_box->label()));

    home.write("Documents/" + tool, "my own build of it\n");
    ASSERT_TRUE(run_to_the_end()) << copy_message_box->label();
    EXPECT_EQ("my own build of it\n", read_file(arduino + tool));
    EXPECT_STREQ("Your changed files were kept", finished_subtitle_label->label());
    EXPECT_TRUE(finished_kept_box->visible());
    EXPECT_TRUE(finished_start_box->visible());
    EXPECT_LE(finished_start_box->y() + finished_start_box->h(), finished_kept_box->y()) << "the two boxes overlap";
    std::string shown;
    for (const char *at = finished_kept_box->label(); *at != '\0'; at++)
        shown += *at == '\n' ? ' ' : *at;
    EXPECT_NE(std::string::npos, shown.find("(1): " + tool + " ")) << shown;

    home.write("Documents/" + tool, "stand-in program\n");
    ASSERT_TRUE(run_to_the_end()) << copy_message_box->label();
    EXPECT_STREQ("All files were installed", finished_subtitle_label->label());
    EXPECT_FALSE(finished_kept_box->visible());
}

// Escape and the window's close button end the program half way through no copy: while the run
// goes on they are ignored, and the run ends on the finished page with every file in place.
TEST(install_run, escape_and_the_close_button_are_ignored_while_the_copy_runs)
{
    temp_folder home;
    std::string arduino = make_home(home, true);
    if (!build_window())
        GTEST_SKIP() << "run each test in a process of its own, as ctest does";
    install_from_copy_page();
    int tried = 0;
    ASSERT_TRUE(run_until([&] {
        // Even counts send Escape and odd ones the close button, so each comes twice. Testing
        // install_running first matters: once the run is over, the same callback closes the
        // window.
        if (install_running && tried < 4) {
            if (tried++ % 2 == 0) {
                // FLTK handlers read the key from this global, not from an argument, so it is set
                // before the event is sent.
                Fl::e_keysym = FL_Escape;
                Fl::handle(FL_KEYBOARD, main_window);
            } else {
                main_window->do_callback();  // what the close button does
            }
            EXPECT_TRUE(main_window->shown());
        }
        return setup_wizard->value() == finished_page || shows_error();
    }));
    // Guards against an empty pass, where the run ends before the keys and clicks were tried.
    EXPECT_EQ(4, tried) << "the run was over before each was tried twice";
    EXPECT_EQ(finished_page, setup_wizard->value()) << copy_message_box->label();
    EXPECT_TRUE(main_window->shown());
    EXPECT_EQ("stand-in program\n", read_file(arduino + "hardware/tools/zorbel/zorbel_post_compile.exe"));
    EXPECT_EQ("zorbel.name=Zorbel One\nzorbel.build.mcu=atmega328p\n", read_file(arduino + "hardware/zorbel/boards.txt"));
    // Once the copy is done, the close button closes the window again.
    main_window->do_callback();
    EXPECT_FALSE(main_window->shown());
}

// The longest advice of each state, as the window draws it: every line inside the message box,
// nothing below it; the screenshots are kept for a person to look at.
TEST(install_run, the_longest_advice_is_drawn_whole_inside_the_message_box)
{
    temp_folder home;
    make_home(home, true);
    if (!build_window())
        GTEST_SKIP() << "run each test in a process of its own, as ctest does";
    setup_wizard->value(copy_page);
    std::string folder = std::string(VANTORIX_BIN_DIR) + "/../screenshots/copy_page/";
    std::filesystem::create_directories(folder);
    struct Case {
        const char *name;
        // The signature FLTK uses for timeout callbacks; the argument is passed as NULL here.
        void (*show)(void *);
    };
    const Case cases[] = {{"refused", show_install_refusal}, {"failed", show_install_error}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A long message of words and a path too long for one line.
        std::string message = "Unable to write file \"" + std::string(200, 'p') + "\".";
        // The text starts at 224 characters, and 48 rounds of 6 bring it to 512. snprintf then
        // cuts it to what error_text can hold, so the buffer is filled as far as its size and this
        // text allow.
        while (message.size() < 511)
            message += " words";
        snprintf(error_text, sizeof error_text, "%s", message.c_str());
        error_cause = EACCES;
        refusal_kind = REFUSED_OTHER;
        wrote_program_file = 1;
        c.show(NULL);
        // Up to 0.3 seconds of event handling, so that the window is mapped and redrawn before its
        // pixels are read.
        for (int i = 0; i < 10; i++)
            Fl::wait(0.03);
        Fl::flush();
        main_window->make_current();
        // With NULL, FLTK reads the current window and returns a new array of three bytes per
        // pixel, which the caller must free; hence make_current before and delete[] after.
        unsigned char *rgb = fl_read_image(NULL, 0, 0, 500, 360);
        ASSERT_NE(nullptr, rgb);
        write_rgb_png((folder + c.name + ".png").c_str(), 500, 360, rgb);
        int lowest = -1, rightmost = -1;
        // Between the progress bar and the footer line, inside the window's frame.
        for (int y = 136; y < 311; y++)
            for (int x = 4; x < 496; x++) {
                // Rows are 500 pixels wide, so the first pixel examined, x 4 and y 136, starts at
                // byte 3 * (136 * 500 + 4) = 204012.
                const unsigned char *pixel = rgb + 3 * (y * 500 + x);
                // Dark in all three channels counts as text; light backgrounds and strong colours
                // do not.
                if (pixel[0] < 96 && pixel[1] < 96 && pixel[2] < 96) {
                    lowest = std::max(lowest, y);
                    rightmost = std::max(rightmost, x);
                }
            }
        delete[] rgb;
        // Without a lower bound, a blank box would pass the two limits below, since lowest and
        // rightmost would still be -1.
        EXPECT_GT(lowest, 200) << "the advice fills the box";
        // The last line's descenders may reach a pixel or two past the box, far above the footer.
        EXPECT_LT(lowest, 136 + 160 + 2) << "text below the message box";
        // The box starts at x 64 and is 372 wide, so text has to stay left of 436.
        EXPECT_LT(rightmost, 64 + 372) << "text right of the message box";
    }
}
