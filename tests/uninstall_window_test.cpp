// The uninstall window on real widgets, after a real install into a fixture folder: Remove with a
// file the user changed, and Remove while another run holds the folder's lock, then once more.
// gtest comes first: the X11 headers behind FLTK's define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Window.H>
#include <string.h>

#include "install/install.h"
#include "payload/payload.h"
#include "platform/file_system.h"
#include "recognize/recognize.h"
#include "tests/support/arduino_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/file_tree.h"
#include "tests/support/temp_folder.h"
#include "ui/uninstall.h"

bool library_selected(const char *)
{
    return true;
}

static const char kept_heading[] = "Vantorix is removed. These files were changed since the install and are kept:";

class uninstall_window_test : public testing::Test {
protected:
    void SetUp() override
    {
        arduino = scratch.path() + "arduino 0022/";
        ASSERT_EQ(0, make_arduino_folder(arduino, "0022"));
        pristine = read_tree(arduino);
        ASSERT_EQ(1, detect_version(arduino.c_str()));
        ASSERT_EQ(0, begin_install(arduino.c_str())) << error_text;
        for (int i = 0; i < PAYLOAD_COUNT; i++)
            ASSERT_EQ(0, install_entry(arduino.c_str(), i)) << error_text;
        end_install(arduino.c_str());
        ASSERT_LT(arduino.size(), sizeof uninstall_dir);
        strcpy(uninstall_dir, arduino.c_str());
        build_uninstall_window();
        uninstall_window->show();
    }

    // Presses Remove and waits until the run has ended, one way or the other.
    void press_remove()
    {
        remove_button->do_callback();
        EXPECT_FALSE(remove_button->active());
        EXPECT_FALSE(uninstall_cancel_button->active());
        ASSERT_TRUE(run_until([] { return uninstall_cancel_button->active() != 0; }));
    }

    temp_folder scratch;
    std::string arduino;
    file_tree pristine;
};

TEST_F(uninstall_window_test, names_the_folder_then_the_files_it_kept)
{
    EXPECT_EQ("Remove Vantorix 0.97 from " + arduino + "?", uninstall_message_box->label());
    EXPECT_EQ(UNINSTALL_CANCELLED, uninstall_status);
    std::string edited = "examples/Zorbel/Release/SendBytes/SendBytes.pde";
    ASSERT_NE("", read_file(arduino + edited));
    make_tree(arduino, {edited + "=// my own sketch now\n"});

    press_remove();
    EXPECT_EQ(std::string(kept_heading) + "\n" + edited, uninstall_message_box->label());
    EXPECT_EQ(1.0f, uninstall_progress->value());
    EXPECT_FALSE(remove_button->visible());
    EXPECT_STREQ("Done", uninstall_cancel_button->label());
    EXPECT_EQ(0, uninstall_status);
    file_tree after = read_tree(arduino);
    EXPECT_EQ("// my own sketch now\n", after[edited]);
    for (const char *level : {"examples/", "examples/Zorbel/", "examples/Zorbel/Release/",
                              "examples/Zorbel/Release/SendBytes/"})
        if (pristine.count(level) == 0)
            after.erase(level);
    after.erase(edited);
    EXPECT_EQ(tree_items(pristine), tree_items(after));
}

TEST_F(uninstall_window_test, a_held_lock_is_named_and_remove_goes_through_once_it_is_free)
{
    file_tree installed = read_tree(arduino);
    int held = lock_file((arduino + "vantorix-record/lock").c_str());
    ASSERT_GE(held, 0);
    press_remove();
    unlock_file(held);
    EXPECT_STREQ("Another install is changing this Arduino folder. Wait until it has finished, then try again.",
                 uninstall_message_box->label());
    EXPECT_EQ(0.0f, uninstall_progress->value());
    EXPECT_TRUE(remove_button->active());
    EXPECT_STREQ("Cancel", uninstall_cancel_button->label());
    EXPECT_EQ(4, uninstall_status);
    EXPECT_EQ(installed, read_tree(arduino));

    press_remove();
    EXPECT_STREQ("The Arduino folder is as it was before the add-on.", uninstall_message_box->label());
    EXPECT_EQ(0, uninstall_status);
    EXPECT_EQ(tree_items(pristine), tree_items(read_tree(arduino)));
}
