// "vantorix_cli driver install" killed as it begins each of its file changes, then run again:
// the second run finishes what the first began, leaving the store as one clean run does, with
// no temporary file of ours behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/file_tree.h"
#include "tests/support/killed_run.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

static const char cli_program[] = VANTORIX_BIN_DIR "/vantorix_cli";

// A present and an absent device that the payload's INF installs, and one it does not.
static const char devices[] = "# kept as it is\r\n"
                              "USB\\VID_2341&PID_0043\\1\tUSB\\VID_2341&PID_0043,USB\\Class_02&SubClass_02&Prot_01\t\t"
                              "present\t0\t\n"
                              "USB\\VID_2341&PID_0001\\7\tUSB\\VID_2341&PID_0001\tusb\\class_02&subclass_02&prot_01\t"
                              "absent\t0x401\t\n"
                              "PCI\\VEN_8086&DEV_1234\\3\tPCI\\VEN_8086&DEV_1234\t\tpresent\t0\tnet.inf\n";

// A store and a temporary directory of their own, which the program is pointed at.
static std::string fresh_world(const temp_folder &scratch, const std::string &name)
{
    std::string root = scratch.path() + name + "/";
    fs::remove_all(root);
    make_tree(root, {"tmp/", "store/", std::string("store/devices.txt=") + devices});
    setenv("TMPDIR", (root + "tmp").c_str(), 1);
    setenv("VANTORIX_SETUP_STORE", (root + "store/").c_str(), 1);
    return root;
}

TEST(driver_install_killed, at_any_change_is_finished_by_the_next_install)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: installing the INF takes administrator rights";
    temp_folder scratch;
    std::string clean = fresh_world(scratch, "clean");
    traced_run whole = run_killed_at({cli_program, "driver", "install"}, 0);
    if (!whole.failure.empty())
        GTEST_SKIP() << whole.failure;
    ASSERT_EQ(0, whole.status);
    file_tree installed = read_tree(clean + "store/");
    ASSERT_NE(installed.end(), installed.find("oem0.inf"));
    ASSERT_NE(read_file(clean + "store/devices.txt"), devices) << "the clean run updated no device";

    // Every change a run begins is a kill point, up to the one that finds the run ended by itself.
    // The count of the clean run is the guide; a loaded machine has seen one change fewer at the
    // very end, where only the summary line is left to write.
    int kill_at = 1;
    for (;; kill_at++) {
        std::string root = fresh_world(scratch, "killed");
        traced_run run = run_killed_at({cli_program, "driver", "install"}, kill_at);
        SCOPED_TRACE(testing::Message() << "killed at file-changing call " << kill_at << " of " << whole.changes
                                        << ", system call " << run.call);
        ASSERT_EQ("", run.failure);
        if (!run.killed) {
            EXPECT_EQ(0, run.status) << "a run that was not killed failed";
            EXPECT_EQ(tree_items(installed), tree_items(read_tree(root + "store/")));
            break;
        }
        traced_run again = run_killed_at({cli_program, "driver", "install"}, 0);
        EXPECT_EQ(0, again.status);
        EXPECT_EQ(tree_items(installed), tree_items(read_tree(root + "store/")));
        ASSERT_LE(kill_at, whole.changes + 1) << "the runs change more than the clean one did";
    }
    EXPECT_GE(kill_at, whole.changes) << "the runs ended before the clean run's changes were all kill points";
}
