// Location lookups over small location files of edge cases, and the release prefix test.
#include <gtest/gtest.h>
#include <string.h>

#include "recognize/recognize.h"
#include "tests/support/temp_folder.h"

// Recognises release "release" through a folder that holds select_<release>/.
static void choose_release(const temp_folder &folder, const char *release)
{
    folder.make_dir(std::string("select_") + release);
    // detect_version leaves the release it found in version_prefix, and the lookups take no
    // release argument, so this has to come before them. A failed ASSERT returns from this helper
    // only; the calling test goes on.
    ASSERT_EQ(1, detect_version(folder.path().c_str()));
    ASSERT_STREQ(release, version_prefix);
}

TEST(location_value, edge_cases_of_the_location_file)
{
    struct Case {
        const char *release;
        const char *key;
        const char *value;  // NULL: no value
    };
    // The table keeps only a pointer into this string, so it has to live as long as the rows.
    const std::string long_value(255, 'x');
    const Case cases[] = {
        {"1", "PLAIN_SUBDIR", "plain/"},
        {"1", "NEXT_LINE_SUBDIR", "next/line/"},
        {"1", "SPACES_FILE", "with spaces/file.txt"},
        {"1", "EMPTY_SUBDIR", ""},
        {"1", "LONG_SUBDIR", long_value.c_str()},
        {"1", "OPEN_QUOTE_SUBDIR", "runs to the end\nof the file\n"},
        {"1", "SHADOWED_SUBDIR", NULL},
        {"1", "PREFIX_SUBDIR", NULL},
        {"1", "SUFFIX_SUBDIR", "longer-key/"},
        {"1", "UNQUOTED_SUBDIR", NULL},
        {"1", "MISSING_SUBDIR", NULL},
        {"1", "plain_subdir", NULL},
        {"1", "", NULL},
        {"1", NULL, NULL},
        {"10", "PLAIN_SUBDIR", "other release/"},
        {"2", "PLAIN_SUBDIR", "two/"},
        {"2", "END_KEY", NULL},
        {"3", "END_KEY", NULL},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.release << " " << (c.key ? c.key : "(null)"));
        // A new folder for each row holds a single select_ folder. Were select_1 and select_10
        // side by side, release 10 would win and the rows for release 1 would fail.
        temp_folder folder;
        choose_release(folder, c.release);
        const char *value = location_value(c.key);
        // NULL means no value at all, unlike the empty string that EMPTY_SUBDIR has.
        if (c.value == NULL)
            EXPECT_EQ(nullptr, value);
        else
            EXPECT_STREQ(c.value, value);
    }
}

TEST(location_value, nothing_without_a_recognised_release)
{
    temp_folder arduino, plain;
    // Release 1 does have a PLAIN_SUBDIR, so the null pointer below shows that the failed
    // detection dropped the release recognised here.
    choose_release(arduino, "1");
    ASSERT_EQ(0, detect_version(plain.path().c_str()));
    EXPECT_EQ(nullptr, location_value("PLAIN_SUBDIR"));
}

TEST(location_value, the_next_value_found_replaces_the_last)
{
    temp_folder folder;
    choose_release(folder, "1");
    const char *first = location_value("PLAIN_SUBDIR");
    ASSERT_STREQ("plain/", first);
    // A lookup that finds nothing leaves the earlier value readable; the next one that succeeds
    // writes to the same place, so first then reads "".
    EXPECT_EQ(nullptr, location_value("MISSING_SUBDIR"));
    EXPECT_STREQ("plain/", first);
    EXPECT_EQ(first, location_value("EMPTY_SUBDIR"));
    EXPECT_STREQ("", first);
}

TEST(detect_version, takes_the_first_release_in_payload_order)
{
    temp_folder folder;
    folder.make_dir("select_1");
    folder.make_dir("select_10");
    EXPECT_EQ(1, detect_version(folder.path().c_str()));
    EXPECT_STREQ("10", version_prefix);
    EXPECT_EQ(2, version_prefix_len);
}

TEST(has_version_prefix, is_a_plain_prefix_test)
{
    struct Case {
        const char *release;
        const char *name;
        bool result;
    };
    // No slash is required after the prefix, so release 1 also matches names under 10/. A name
    // shorter than the prefix, such as "1" against "10", does not match.
    const Case cases[] = {
        {"1", "1/WINDOWS/locations.txt", true},
        {"1", "10/WINDOWS/locations.txt", true},
        {"1", "1", true},
        {"1", "2/boards.txt", false},
        {"1", "", false},
        {"10", "10/boards.txt", true},
        {"10", "1/boards.txt", false},
        {"10", "1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.release << " " << c.name);
        temp_folder folder;
        choose_release(folder, c.release);
        EXPECT_EQ(c.result, has_version_prefix(c.name));
    }
}
