// Recognition files line by line: what each kind of line tests, and the lines that must fail.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string.h>
#include <zip.h>

#include "payload/payload.h"
#include "recognize/recognize.h"
#include "tests/support/arduino_fixture.h"
#include "tests/support/temp_folder.h"

// d/, f.txt, "with space.txt", a.jar holding m/member.class ("zorbel member", cksum 3438827367),
// and incons.jar: the same jar with its local header's name changed, which only the check sees.
static void make_fixture(const std::string &folder)
{
    std::filesystem::create_directories(folder + "d");
    std::ofstream(folder + "f.txt") << "f\n";
    std::ofstream(folder + "with space.txt") << "s\n";
    ASSERT_EQ(0, write_jar(folder + "a.jar", {{"m/member.class", "zorbel member"}}));
    ASSERT_EQ(0, write_jar(folder + "incons.jar", {{"m/member.class", "zorbel member"}}));
    // Opening for both reading and writing keeps the jar's bytes; an output stream alone would
    // empty the file first.
    std::fstream jar(folder + "incons.jar", std::ios::in | std::ios::out | std::ios::binary);
    // A zip local header has 30 fixed bytes before the member's name, so this turns the header's
    // m/member.class into n/member.class while the central directory at the end of the jar keeps
    // the old name.
    jar.seekp(30);
    jar.put('n');
    jar.close();
    int error;
    // Without ZIP_CHECKCONS libzip goes by the central directory and does not compare it with the
    // local headers on opening, so success here shows that the jar still passes for a good one
    // until the stricter check is asked for.
    zip_t *unchecked = zip_open((folder + "incons.jar").c_str(), 0, &error);
    ASSERT_NE(nullptr, unchecked);
    zip_discard(unchecked);
}

// Looks the criteria file up under lines/ in the payload and tests it against the folder. A name
// the payload lacks gives -1, which equals neither expected result, so a misspelt row fails even
// where 0 is expected.
static int satisfied(const std::string &folder, const char *criteria)
{
    int index = payload_find((std::string("lines/") + criteria).c_str());
    EXPECT_GE(index, 0) << criteria;
    return index < 0 ? -1 : criteria_satisfied(folder.c_str(), index);
}

TEST(criteria_satisfied, each_kind_of_line_and_each_defect)
{
    temp_folder root;
    make_fixture(root.path());
    make_fixture(root.path() + "my folder/");
    // The folder that missing stands for is not created, so empty.txt giving 1 there shows that a
    // file without criteria is satisfied by any path.
    enum where { fixture, spaced, missing };
    struct Case {
        const char *criteria;
        where folder;
        int result;
    };
    const Case cases[] = {
        {"all_kinds.txt", fixture, 1},
        {"all_kinds.txt", spaced, 1},
        {"all_kinds.txt", missing, 0},
        {"empty.txt", missing, 1},
        {"ignored_lines.txt", fixture, 1},
        {"last_line_without_lf_fails.txt", fixture, 0},
        {"last_line_without_lf_passes.txt", fixture, 1},
        {"crlf.txt", fixture, 0},
        {"cksum_five_fields.txt", fixture, 0},
        {"cksum_empty_member_name.txt", fixture, 0},
        {"cksum_runs_of_spaces.txt", fixture, 1},
        {"cksum_size_a_sum_b.txt", fixture, 1},
        {"cksum_sum_a_size_b.txt", fixture, 1},
        {"cksum_wrong_size.txt", fixture, 0},
        {"cksum_wrong_sum.txt", fixture, 0},
        {"cksum_missing_member.txt", fixture, 0},
        {"cksum_member_name_case.txt", fixture, 0},
        {"cksum_not_a_number.txt", fixture, 0},
        {"cksum_inconsistent_archive.txt", fixture, 0},
        {"cksum_second_jar_inconsistent.txt", fixture, 0},
        {"cksum_not_a_zip.txt", fixture, 0},
        {"zipfile_inconsistent.txt", fixture, 0},
        {"zipfile_not_a_zip.txt", fixture, 0},
        {"zipfile_missing.txt", fixture, 0},
        {"dir_is_a_file.txt", fixture, 0},
        {"dir_folder_itself.txt", fixture, 1},
        {"dir_folder_itself.txt", missing, 0},
        {"file_with_space.txt", fixture, 1},
        {"file_with_space.txt", spaced, 1},
        {"file_missing.txt", fixture, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        std::string folder = root.path();
        if (c.folder == spaced)
            folder += "my folder/";
        if (c.folder == missing)
            folder += "missing/";
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.criteria << " in " << folder);
        EXPECT_EQ(c.result, satisfied(folder, c.criteria));
    }
}

// Paths longer than the buffer: a cut name would test another place, which must not count.
static void skip_where_paths_stop_at_260()
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows paths stop at 260 characters, so no folder or line this long can be made";
#endif
}

TEST(criteria_satisfied, a_folder_too_long_for_the_path_is_not_tested_by_a_cut_name)
{
    skip_where_paths_stop_at_260();
    // GTEST_SKIP returns from the helper alone, so the test has to look at the skipped state and
    // leave by itself.
    if (IsSkipped())
        return;
    temp_folder root;
    std::string folder = root.path();
    // Fills the path up to exactly 731 characters in names of at most 100. From a 20-character
    // root, left is 711; seven rounds add 700 and leave 11, which becomes ten letters and a slash.
    // Stopping at 101 or less keeps left at 2 or more after a round, so the last name is not
    // empty. The root must be well under 731 characters, as left is unsigned.
    size_t left = 731 - folder.size();
    for (; left > 101; left -= 100)
        folder += std::string(99, 'p') + "/";
    folder += std::string(left - 1, 'p') + "/";
    ASSERT_EQ(731u, folder.size());
    make_fixture(folder);
    EXPECT_EQ(1, satisfied(folder, "short_paths.txt"));
    // Cut to 731 characters, this folder's name is the fixture's; the folder itself does not exist.
    EXPECT_EQ(0, satisfied(folder + "x/", "short_paths.txt"));
}

TEST(criteria_satisfied, a_line_too_long_for_the_path_is_not_tested_by_a_cut_name)
{
    skip_where_paths_stop_at_260();
    if (IsSkipped())
        return;
    temp_folder root;
    std::string rest;
    // 77 pieces of ten characters make 770, so with the temporary folder in front the whole path
    // is longer than 770.
    for (int i = 0; i < 77; i++)
        rest += "abcdefghi/";
    // The part of the line that the 772-byte path holds: 770 characters with the folder.
    root.make_dir(rest.substr(0, 770 - root.path().size()));
    // Only the cut folder exists at this point, so a result of 1 would mean that the shortened
    // name was tested.
    EXPECT_EQ(0, satisfied(root.path(), "long_dir.txt"));
    // Now the whole folder exists too, and the line must still fail: a path that does not fit
    // counts as unmet, not as found.
    root.make_dir(rest);
    EXPECT_EQ(0, satisfied(root.path(), "long_dir.txt"));
}
