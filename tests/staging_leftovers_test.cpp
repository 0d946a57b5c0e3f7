// The staged INF's temporary files that a driver run killed while staging left in the temporary
// folder are removed by the next staging, and only those: plain files of ours with no other name.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "driver/driver.h"
#include "install/install.h"
#include "tests/support/driver_state.h"
#include "tests/support/file_tree.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

TEST(staging, removes_what_a_killed_staging_left_and_nothing_else)
{
    temp_folder root;
    std::string tmp = root.path() + "tmp/";
    make_tree(tmp, {"zorbel_serial.inf.k3Qz=half an INF", "zorbel_serial.inf.Ab12=another", "zorbel_serial.inf.long5=x",
                    "zorbel_serial.inf.Dir1/", "other.inf.k3Qz=y", "outside.txt=kept"});
#ifndef _WIN32
    fs::create_symlink(tmp + "outside.txt", tmp + "zorbel_serial.inf.Lnk1");
    fs::create_hard_link(tmp + "outside.txt", tmp + "zorbel_serial.inf.Hrd1");
#endif
    use_temp_dir(tmp);
    reset_staged_infs();
    EXPECT_EQ(1, stage_driver_infs()) << error_text;
    reset_staged_infs();
#ifndef _WIN32
    use_first_temp_dir();
#endif
    std::set<std::string> left;
    for (const fs::directory_entry &entry : fs::directory_iterator(tmp))
        left.insert(entry.path().filename().string());
    std::set<std::string> expected = {"zorbel_serial.inf", "zorbel_serial.inf.long5", "zorbel_serial.inf.Dir1",
                                      "other.inf.k3Qz", "outside.txt"};
#ifndef _WIN32
    expected.insert({"zorbel_serial.inf.Lnk1", "zorbel_serial.inf.Hrd1"});
#endif
    EXPECT_EQ(expected, left);
    EXPECT_EQ("kept", read_file(tmp + "outside.txt"));
}
