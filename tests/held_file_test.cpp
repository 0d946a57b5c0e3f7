// A jar that another program holds open, as the Arduino software or a virus scanner does on
// Windows: the check before the first write names it, and nothing is written.
#include <gtest/gtest.h>
#include <windows.h>

#include "install/install.h"
#include "payload/payload.h"
#include "recognize/recognize.h"
#include "tests/support/arduino_fixture.h"
#include "tests/support/file_tree.h"
#include "tests/support/temp_folder.h"

// Each test builds a made-up Arduino folder, takes a snapshot of its tree, holds the jar open
// through a Windows handle and compares the tree again after the refused call. In both,
// detect_version runs on the folder before begin_install. The function here answers that every
// library is selected, whatever its name.
bool library_selected(const char *)
{
    return true;
}

TEST(held_file, a_jar_held_open_is_refused_with_the_sharing_message_and_nothing_is_written)
{
    temp_folder scratch;
    std::string arduino = scratch.path() + "arduino/";
    ASSERT_EQ(0, make_arduino_folder(arduino, "0022"));
    ASSERT_EQ(1, detect_version(arduino.c_str()));
    // Taken before the jar is held: a share mode of 0 makes any further open of it fail until the
    // handle is closed.
    file_tree before = read_tree(arduino);
    // Shared with no one, as a program that keeps the file open for itself.
    HANDLE held = CreateFileA((arduino + "lib/pde.jar").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    int result = begin_install(arduino.c_str());
    std::string message = error_text;
    // Released before the expectations, so that read_tree below does not meet the lock itself.
    CloseHandle(held);
    EXPECT_EQ(-1, result);
    EXPECT_EQ("The file \"lib/pde.jar\" is open in another program. Close the Arduino software and every program "
              "that may use the file, then try again.",
              message);
    EXPECT_EQ(before, read_tree(arduino));
}

TEST(held_file, an_uninstall_with_the_jar_held_open_changes_nothing_and_goes_through_once_it_is_free)
{
    temp_folder scratch;
    std::string arduino = scratch.path() + "arduino/";
    ASSERT_EQ(0, make_arduino_folder(arduino, "0022"));
    file_tree pristine = read_tree(arduino);
    ASSERT_EQ(1, detect_version(arduino.c_str()));
    ASSERT_EQ(0, begin_install(arduino.c_str()));
    // Entries go in by index, between begin_install and end_install; the first that fails ends the
    // test with its error text.
    for (int i = 0; i < PAYLOAD_COUNT; i++)
        ASSERT_EQ(0, install_entry(arduino.c_str(), i)) << error_text;
    end_install(arduino.c_str());
    // The refused uninstall has to leave this state, the later one the pristine state.
    file_tree installed = read_tree(arduino);
    HANDLE held = CreateFileA((arduino + "lib/pde.jar").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    uninstall_outcome outcome;
    int result = uninstall_addon(arduino.c_str(), outcome);
    std::string message = error_text;
    CloseHandle(held);
    EXPECT_EQ(-1, result);
    // The -1 only says that it failed; this value tells a held file from other causes.
    EXPECT_EQ(UNINSTALL_HELD_FILE, uninstall_failure);
    EXPECT_EQ("The file \"lib/pde.jar\" is open in another program. Close the Arduino software and every program "
              "that may use the file, then try again.",
              message);
    EXPECT_EQ(installed, read_tree(arduino));
    // The same call with only the handle gone, so the refusal must leave nothing behind that
    // blocks a second try.
    ASSERT_EQ(0, uninstall_addon(arduino.c_str(), outcome)) << error_text;
    EXPECT_TRUE(outcome.changed.empty() && outcome.made.empty());
    EXPECT_EQ(pristine, read_tree(arduino));
}
