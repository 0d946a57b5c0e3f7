// The supported-version list stops at 255 characters, whatever the payload holds.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include "payload/payload.h"

TEST(supported_version_list, is_cut_at_255_characters)
{
    // Twenty names of 20 characters: eleven fit whole (240 characters), the twelfth is cut
    // where the list is full, and no separator follows it.
    std::string expected;
    for (int i = 1; i <= 11; i++) {
        char name[32];
        snprintf(name, sizeof name, "%s100000000000000000%02d", i > 1 ? ", " : "", i);
        expected += name;
    }
    expected += ", 1000000000000";
    const char *list = supported_version_list();
    EXPECT_EQ(255u, strlen(list));
    EXPECT_EQ(expected, list);
}
