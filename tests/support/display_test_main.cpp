// Test main for GUI tests: each test process gets its own X server.
#include <gtest/gtest.h>
#include <string.h>

#include "tests/support/private_display.h"

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    bool listing = testing::GTEST_FLAG(list_tests);
    if (!listing && start_private_display() != 0)
        return 1;
    return RUN_ALL_TESTS();
}
