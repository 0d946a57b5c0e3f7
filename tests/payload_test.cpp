// The payload tables and lookup over a payload of edge cases: empty, binary and odd names.
#include <gtest/gtest.h>

#include "payload/payload.h"
#include "tests/payload_contents.h"

// Runs on a payload made of edge cases: its tables are held against its list, then an entry
// without bytes, lookup by name and the version string are checked. The expected indexes are
// positions in that list, so adding or moving entries there changes them here.
TEST(payload, every_entry_reads_back_byte_for_byte)
{
    expect_payload_matches_list(VANTORIX_TEST_PAYLOAD_LIST);
}

TEST(payload, empty_entry_has_size_zero)
{
    int index = payload_find("libraries/Metro/version 2.3");
    ASSERT_GE(index, 0);
    EXPECT_EQ(0u, payload_size[index]);
}

TEST(payload_find, matches_whole_names_only)
{
    struct Case {
        const char *name;
        int index;
    };
    // Lookup is exact: another case, a prefix, a trailing space and the empty name all give -1.
    // Index 0 is a real hit, so callers must test for a negative result and not for zero.
    const Case cases[] = {
        {"zorbel.exe", 0},
        {"final.png", 8},
        {"Final.png", -1},
        {"libraries/", -1},
        {"", -1},
        {"zorbel.ex", -1},
        {"zorbel.exe ", -1},
        {"libraries/C++ Wrappers/notes.txt", 5},
        {"0022/WINDOWS/processing/app/Editor$TextAreaPopup$1.class", 2},
        {"1.0-beta4/boards.txt", 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.index, payload_find(c.name));
    }
}

TEST(supported_version_list, names_versions_in_payload_order)
{
    EXPECT_STREQ("0022, 1.0-beta4", supported_version_list());
}
