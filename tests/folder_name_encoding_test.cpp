// Next on the folder page for an Arduino copy whose folder name is past ASCII, spelled as the
// window lists it. On a Windows whose code page is not UTF-8 (a test program has no manifest
// asking for it) the engine must get the folder in the code page, or by its short name.
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/fl_utf8.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"
#include "ui/ui.h"

// What the test payload's one release asks of a folder, made through the window's own calls.
static void make_arduino_copy(const std::string &folder)
{
    ASSERT_EQ(fl_mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(fl_mkdir((folder + "libraries").c_str(), 0777), 0);
    FILE *file = fl_fopen((folder + "arduino.txt").c_str(), "wb");
    ASSERT_NE(file, (FILE *)NULL);
    fclose(file);
}

TEST(folder_name_encoding, next_is_active_on_an_arduino_copy_whatever_its_name)
{
    temp_folder root;
    folder_next_button = new Fl_Button(0, 0, 10, 10);
    folder_status_label = new Fl_Box(0, 0, 10, 10);
    // In the Western code pages; in none but the Cyrillic; in no ANSI code page at all.
    for (std::string name : {"Caf\xc3\xa9", "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd",
                             "\xe3\x83\x95\xe3\x82\xa9\xe3\x83\xab\xe3\x83\x80\xe3\x83\xbc \xf0\x9f\x94\x8c"}) {
        SCOPED_TRACE(name);
        std::string folder = root.path() + name + "/";
        make_arduino_copy(folder);
        folder_next_button->deactivate();
        ASSERT_LT(folder.size(), sizeof arduino_dir);
        strcpy(arduino_dir, folder.c_str());
        test_arduino_dir();
        EXPECT_TRUE(folder_next_button->active());

        strcpy(arduino_dir, (folder + "libraries/").c_str());
        test_arduino_dir();
        EXPECT_FALSE(folder_next_button->active());
    }
    delete folder_next_button;
    delete folder_status_label;
}
