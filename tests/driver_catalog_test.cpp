// A payload whose INF has a signed catalog beside it: the catalog is staged beside the INF, and
// Windows 8 and 8.1 take the install path as Windows 7 does.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/driver.h"
#include "tests/support/driver_state.h"
#include "tests/support/file_tree.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

TEST(driver_catalog, is_staged_beside_the_inf)
{
    temp_folder temp;
    use_temp_dir(temp.path());
    reset_staged_infs();
    ASSERT_EQ(1, stage_driver_infs());
    EXPECT_TRUE(payload_has_catalog());
    EXPECT_EQ(payload_entry("zorbel_serial.cat"), read_file(temp.path() + "zorbel_serial.cat"));
    EXPECT_EQ(payload_entry("zorbel_serial.inf"), read_file(temp.path() + "zorbel_serial.inf"));
}

#ifndef _WIN32
// Our layer's store says which Windows it stands for.
TEST(driver_catalog, windows_8_and_8_1_install_it_as_windows_7_does)
{
    for (const char *version : {"6.1", "6.2", "6.3"}) {
        SCOPED_TRACE(version);
        use_first_temp_dir();
        temp_folder temp;
        temp.make_dir("store");
        temp.make_dir("tmp");
        temp.write("store/windows-version.txt", version);
        use_setup_store(temp.path() + "store/");
        use_temp_dir(temp.path() + "tmp/");
        reset_staged_infs();
        EXPECT_EQ(DRIVER_NEEDS_INSTALLING, check_driver());
        EXPECT_TRUE(fs::is_regular_file(temp.path() + "tmp/zorbel_serial.cat"));
    }
}
#endif
