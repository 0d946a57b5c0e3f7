// A payload without INFs to stage: an upper-case ".INF" and ".inf" inside a name do not count.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/driver.h"
#include "tests/support/driver_state.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

TEST(driver_without_infs, stages_none_finds_none_missing_and_installs_nothing)
{
    temp_folder temp;
    use_temp_dir(temp.path());
    reset_staged_infs();
    EXPECT_EQ(0, stage_driver_infs());
    EXPECT_EQ(0, count_missing_infs());
    EXPECT_EQ(0, install_missing_infs());
    EXPECT_EQ(0, update_all_devices());
    EXPECT_TRUE(fs::is_empty(fs::path(temp.path())));
}
