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
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "install/install.h"
#include "install/install_record.h"
#include "payload/payload.h"
#include "tests/support/arduino_fixture.h"
#include "tests/support/drawn_label.h"
#include "tests/support/event_loop.h"
#include "tests/support/file_tree.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_fixture.h"
#include "ui/ui.h"

static const char jar_message[] = "Unable to open file \"lib/pde.jar\".";
static const char anti_virus[] = "Anti-virus software can sometimes falsely interfere";

// An Arduino folder of the test payload's release ("dir:lib"), the user's documents folder.
static std::string make_home(const temp_folder &home, bool with_jar)
{
    std::string arduino = home.path() + "Documents/";
    home.make_dir("Documents/lib");
    if (with_jar) {
        EXPECT_EQ(0, write_jar(arduino + "lib/pde.jar", {{"processing/app/Base.class", "the editor's own"}}));
    }
    use_home(home.path());
    return arduino;
}

// The window is built once, with the home folder the test set: each test needs a process of its
// own, as CTest gives.
static bool build_window()
{
    if (!build_window_once(getenv("HOME")))
        return false;
    main_window->show();
    return true;
}

static bool shows_error()
{
    return strcmp(copy_status_label->label(), "ERROR !!!") == 0;
}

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
    ASSERT_STREQ(arduino.c_str(), arduino_dir);
    install_from_copy_page();
    EXPECT_FALSE(install_button->active());
    EXPECT_FALSE(copy_back_button->active());
    EXPECT_FALSE(copy_cancel_button->active());
    EXPECT_STREQ("Files to be installed:", copy_status_label->label());

    float highest = 0;
    ASSERT_TRUE(run_until([&] {
        highest = std::max(highest, copy_progress->value());
        return setup_wizard->value() == finished_page || shows_error();
    })) << "the run neither finished nor failed";
    EXPECT_EQ(finished_page, setup_wizard->value()) << copy_message_box->label();
    EXPECT_EQ((float)PAYLOAD_COUNT, highest);
    EXPECT_EQ(0.0f, copy_progress->value());
    EXPECT_STREQ("Files to be installed:", copy_status_label->label());
    EXPECT_STREQ("boards.txt", copy_message_box->label());
    EXPECT_FALSE(install_button->active());
    EXPECT_EQ("zorbel.name=Zorbel One\nzorbel.build.mcu=atmega328p\n", read_file(arduino + "hardware/zorbel/boards.txt"));
    EXPECT_EQ("stand-in program\n", read_file(arduino + "hardware/tools/zorbel/zorbel_post_compile.exe"));
    EXPECT_EQ("stand-in class bytes\n", archive_members(arduino + "lib/pde.jar")["zorbel/Probe.class"]);
}

// An immutable jar, as one held open elsewhere: the check before the first write refuses, the page
// shows the error state, and the folder gets nothing, not even the record folder.
TEST(install_run, a_jar_that_cannot_be_changed_is_refused_before_anything_is_written)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make the jar immutable";
    temp_folder home;
    std::string arduino = make_home(home, true);
    if (!build_window())
        GTEST_SKIP() << "run each test in a process of its own, as ctest does";
    file_tree before = read_tree(arduino);
    std::string jar = arduino + "lib/pde.jar";
    if (system(("chattr +i '" + jar + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "the file system takes no immutable files";
    install_from_copy_page();
    bool shown = run_until(shows_error);
    EXPECT_EQ(0, system(("chattr -i '" + jar + "'").c_str()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(0, install_pos);
    EXPECT_STREQ("The file \"lib/pde.jar\" cannot be changed.", error_text);
    EXPECT_TRUE(drawn_as_written(copy_message_box, error_advice_text())) << copy_message_box->label();
    EXPECT_TRUE(copy_cancel_button->active());
    EXPECT_EQ(before, read_tree(arduino));
}

TEST(install_run, a_failure_on_the_first_entry_shows_the_error_and_leaves_only_cancel)
{
    temp_folder home;
    make_home(home, false);
    if (!build_window())
        GTEST_SKIP() << "run each test in a process of its own, as ctest does";
    install_from_copy_page();
    ASSERT_TRUE(run_until(shows_error));
    EXPECT_EQ(0, install_pos);
    EXPECT_EQ(0.0f, copy_progress->value());
    std::string shown = copy_message_box->label();
    EXPECT_EQ(0u, shown.find(std::string(jar_message) + "\n\nThe files or directories may have write permissions blocked"))
        << shown;
    EXPECT_NE(std::string::npos, shown.find(anti_virus)) << "a jar class is the kind of file anti-virus blocks";
    EXPECT_TRUE(copy_cancel_button->active());
    EXPECT_FALSE(install_button->active());
    EXPECT_FALSE(copy_back_button->active());
    EXPECT_EQ(copy_page, setup_wizard->value());
}

// FLTK takes an "@" in a label for a symbol; the message names the user's folder as it is.
TEST(install_run, a_message_naming_a_folder_with_an_at_sign_shows_the_whole_name)
{
    temp_folder home;
    // The documents folder fits, the jar's path in it is one character too long.
    std::string user = home.path() + "me@work";
    user += std::string(239 - user.size(), 'w') + "/";
    home.make_dir(user.substr(home.path().size()) + "Documents/lib");
    use_home(user);
    if (!build_window())
        GTEST_SKIP() << "run each test in a process of its own, as ctest does";
    install_from_copy_page();
    ASSERT_TRUE(run_until(shows_error));
    std::string expected = "The path \"" + user + "Documents/lib/pde.jar\" is longer than 259 characters.";
    ASSERT_EQ(expected, error_text);
    EXPECT_TRUE(drawn_as_written(copy_message_box, error_advice_text())) << copy_message_box->label();
}

TEST(install_run, a_failure_on_a_library_file_has_no_anti_virus_advice)
{
    temp_folder home;
    std::string arduino = make_home(home, true);
    home.write("Documents/libraries", "a file where the libraries folder belongs");
    if (!build_window())
        GTEST_SKIP() << "run each test in a process of its own, as ctest does";
    library_browser->check_all();
    install_from_copy_page();
    ASSERT_TRUE(run_until(shows_error));
    std::string shown = copy_message_box->label();
    EXPECT_EQ(0u, shown.find("Unable to create directory \"" + arduino + "libraries/\".")) << shown;
    EXPECT_EQ(std::string::npos, shown.find(anti_virus));
    EXPECT_EQ(4, install_pos);
    EXPECT_EQ(4.0f, copy_progress->value());
}

TEST(install_run, without_administrator_rights_the_advice_says_how_to_get_them)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the installer as nobody in a child";
    struct passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nullptr, nobody);
    temp_folder home;
    make_home(home, false);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            _exit(3);
        build_window();
        install_from_copy_page();
        if (!run_until(shows_error))
            _exit(4);
        const char *shown = copy_message_box->label();
        _exit(strstr(shown, "Please right click on this program and select \"Run as Administrator\"") != NULL &&
                      strncmp(shown, jar_message, strlen(jar_message)) == 0
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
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
    libraries_all_button->value(1);
    libraries_all_button->do_callback();
    libraries_page->child(15)->do_callback();  // Next
    ASSERT_EQ(copy_page, setup_wizard->value());
    install_button->do_callback();
    ASSERT_TRUE(run_until([] { return setup_wizard->value() == finished_page || shows_error(); }));
    ASSERT_EQ(finished_page, setup_wizard->value()) << copy_message_box->label();

    file_tree tree = read_files(arduino);
    EXPECT_EQ("#pragma once\nvoid blink();\n", tree["libraries/Blinker/Blinker.h"]);
    EXPECT_EQ("stand-in class bytes\n", tree["lib/pde.jar!zorbel/Probe.class"]);
    EXPECT_EQ("the editor's own", tree["lib/pde.jar!processing/app/Base.class"]);
    EXPECT_EQ("stand-in program\n", tree["hardware/tools/zorbel/zorbel_post_compile.exe"]);
    EXPECT_EQ("zorbel.name=Zorbel One\nzorbel.build.mcu=atmega328p\n", tree["hardware/zorbel/boards.txt"]);
    // The add-on's record of the install lies in a folder of its own, which the undo tests check.
    for (auto at = tree.begin(); at != tree.end();)
        at = at->first.compare(0, strlen(record_folder), record_folder) == 0 ? tree.erase(at) : std::next(at);
    EXPECT_EQ(5u, tree.size()) << "nothing else is written: pictures, recognition and location files stay out";
}
