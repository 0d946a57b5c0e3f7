// The window's spelling of a path and the engine's name the same folder, whatever the name.
#include <stdio.h>
#include <string>
#include <FL/filename.H>
#include <FL/fl_utf8.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/path_encoding.h"
#include "tests/support/temp_folder.h"

// What the window's own calls read back from the file, given its path as the window spells it.
static std::string window_read(const std::string &path)
{
    FILE *file = fl_fopen(path.c_str(), "rb");
    if (file == NULL)
        return "(cannot open)";
    char bytes[64];
    size_t count = fread(bytes, 1, sizeof bytes, file);
    fclose(file);
    return std::string(bytes, count);
}

static bool window_lists(const std::string &folder, const std::string &name)
{
    dirent **entries = NULL;
    int count = fl_filename_list(folder.c_str(), &entries);
    bool found = false;
    for (int i = 0; i < count; i++)
        found = found || name + "/" == entries[i]->d_name;
    fl_filename_free_list(&entries, count);
    return found;
}

// ASCII; in the Western code pages; in none but the Cyrillic; in no ANSI code page at all.
TEST(path_for_engine, names_the_folder_that_the_window_lists)
{
    temp_folder root;
    for (std::string name : {"plain", "Caf\xc3\xa9", "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd",
                             "\xe3\x83\x95\xe3\x82\xa9\xe3\x83\xab\xe3\x83\x80\xe3\x83\xbc \xf0\x9f\x94\x8c"}) {
        SCOPED_TRACE(name);
        std::string folder = root.path() + name + "/";
        ASSERT_EQ(fl_mkdir(folder.c_str(), 0777), 0);
        ASSERT_TRUE(window_lists(root.path(), name));

        char engine[300];
        ASSERT_EQ(path_for_engine(folder.c_str(), engine, sizeof engine), 0);
        FILE *file = fopen((std::string(engine) + "written.txt").c_str(), "wb");
        ASSERT_NE(file, (FILE *)NULL) << engine;
        fputs(name.c_str(), file);
        fclose(file);
        EXPECT_EQ(window_read(folder + "written.txt"), name);

        // A message names the folder as the engine spells it: the window shows a name that
        // opens the same folder, and the name itself unless it had to be a short name.
        std::string shown = utf8_of_engine_text(engine);
        EXPECT_EQ(window_read(shown + "written.txt"), name);
        if (std::string(engine).find('~') == std::string::npos) {
            EXPECT_EQ(shown, folder);
        }
    }
}

TEST(path_for_engine, fails_when_the_form_does_not_fit)
{
    char engine[6];
    EXPECT_EQ(path_for_engine("C:/ab", engine, sizeof engine), 0);
    EXPECT_STREQ(engine, "C:/ab");
    EXPECT_EQ(path_for_engine("C:/abc", engine, sizeof engine), -1);
}

#ifdef _WIN32
TEST(path_for_engine, has_no_form_for_a_missing_folder_outside_the_code_page)
{
    if (GetACP() == CP_UTF8)
        GTEST_SKIP() << "the code page is UTF-8, which spells every name";
    temp_folder root;
    char engine[300];
    EXPECT_EQ(path_for_engine((root.path() + "\xe3\x83\x95\xe3\x82\xa9/").c_str(), engine, sizeof engine), -1);
}
#endif
