// A jar that another program holds open, as the Arduino software or a virus scanner does on
// Windows: the check before the first write names it, and nothing is written.
#include <gtest/gtest.h>
#include <windows.h>

#include "install/install.h"
#include "recognize/recognize.h"
#include "tests/support/arduino_fixture.h"
#include "tests/support/file_tree.h"
#include "tests/support/temp_folder.h"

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
    file_tree before = read_tree(arduino);
    // Shared with no one, as a program that keeps the file open for itself.
    HANDLE held = CreateFileA((arduino + "lib/pde.jar").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    int result = begin_install(arduino.c_str());
    std::string message = error_text;
    CloseHandle(held);
    EXPECT_EQ(-1, result);
    EXPECT_EQ("The file \"lib/pde.jar\" is open in another program. Close the Arduino software and every program "
              "that may use the file, then try again.",
              message);
    EXPECT_EQ(before, read_tree(arduino));
}
