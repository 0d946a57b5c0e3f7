// Names planted where the driver's files are written: the staged INF and its temporary file in
// the temporary directory, and our temporary directory in the INF store. Nothing outside is
// written through them, nothing hangs, and each run either succeeds with the right files or
// fails with its code.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "driver/driver.h"
#include "install/install.h"
#include "platform/setup_api.h"
#include "tests/support/driver_state.h"
#include "tests/support/file_tree.h"
#include "tests/support/planted_names.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const char inf_name[] = "zorbel_serial.inf";
const char outside_bytes[] = "someone else's file\n";
// The name the engine's temporary file had beside its target, which anyone could know.
const char old_temporary_suffix[] = ".vtmp";

class planted : public testing::Test {
protected:
    temp_folder root;
    std::string tmp = root.path() + "tmp/", outside = root.path() + "outside/", store = root.path() + "store/";

    void SetUp() override
    {
        root.make_dir("tmp");
        root.make_dir("store");
        root.write("outside/victim", outside_bytes);
        use_temp_dir(tmp);
        use_setup_store(store);
        reset_staged_infs();
    }

    void TearDown() override
    {
        reset_staged_infs();
        use_first_temp_dir();
    }

    // The staging either wrote the payload's INF, as a file of its own, or failed with a message.
    void expect_staged_or_failed(int staged)
    {
        std::string path = tmp + inf_name;
        struct stat status;
        if (staged == 1) {
            ASSERT_EQ(0, lstat(path.c_str(), &status));
            EXPECT_TRUE(S_ISREG(status.st_mode) && status.st_nlink == 1) << "the staged INF is no file of its own";
            EXPECT_EQ(payload_entry(inf_name), read_file(path));
        } else {
            EXPECT_EQ(0, staged);
            EXPECT_NE(std::string(), error_text) << "failed without a message";
        }
    }
};

}

TEST_F(planted, at_the_staged_inf_or_its_temporary_file_is_never_written_through)
{
    for (const char *suffix : {"", old_temporary_suffix}) {
        for (const planted_name &row : planted_names()) {
            SCOPED_TRACE(testing::Message() << row.what << " at " << inf_name << suffix);
            std::string path = tmp + inf_name + suffix;
            ASSERT_EQ(0, row.plant(path, outside));
            file_tree outside_before = read_tree(outside);
            error_text[0] = '\0';
            expect_staged_or_failed(stage_driver_infs());
            EXPECT_EQ(tree_items(outside_before), tree_items(read_tree(outside)));
            reset_staged_infs();
            fs::remove_all(tmp);
            fs::create_directory(tmp);
        }
    }
}

TEST_F(planted, in_the_store_where_our_temporary_directory_belongs_refuses_the_install)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: installing an INF takes administrator rights";
    struct passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nullptr, nobody);
    ASSERT_EQ(1, stage_driver_infs());
    std::string ours = store + ".vantorix-temporary";
    const planted_name store_plants[] = {
        {"link_to_an_outside_directory",
         [](const std::string &path, const std::string &outside) { return symlink(outside.c_str(), path.c_str()); }},
        {"file", [](const std::string &path, const std::string &) { return creat(path.c_str(), 0600) < 0 ? -1 : 0; }},
        {"fifo", [](const std::string &path, const std::string &) { return mkfifo(path.c_str(), 0600); }},
        {"directory_open_to_others", [](const std::string &path, const std::string &) { return mkdir(path.c_str(), 0777) || chmod(path.c_str(), 0777); }},
        {"directory_of_another_user",
         [&](const std::string &path, const std::string &) { return mkdir(path.c_str(), 0700) || chown(path.c_str(), nobody->pw_uid, 0); }},
    };
    for (const planted_name &row : store_plants) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(0, row.plant(ours, outside));
        file_tree before = read_tree(root.path());
        EXPECT_FALSE(SetupCopyOEMInfA(staged_inf_path[0], NULL, SPOST_NONE, 0, NULL, 0, NULL, NULL));
        EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
        EXPECT_EQ(tree_items(before), tree_items(read_tree(root.path()))) << "changed something, or removed what it did not make";
        fs::remove_all(ours);
    }
}

TEST_F(planted, leftovers_of_a_killed_run_in_our_directory_go_and_other_files_stay)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: installing an INF takes administrator rights";
    ASSERT_EQ(1, stage_driver_infs());
    ASSERT_EQ(0, mkdir((store + ".vantorix-temporary").c_str(), 0700));
    root.write("store/.vantorix-temporary/a1b2c3", "what a killed run left");
    // Named as our layer once named its temporaries, beside the INFs: not ours to remove.
    root.write("store/.vantorix-Q7f3xz", "someone's file");
    ASSERT_TRUE(SetupCopyOEMInfA(staged_inf_path[0], NULL, SPOST_NONE, 0, NULL, 0, NULL, NULL));
    EXPECT_EQ(std::vector<std::string>({".vantorix-Q7f3xz=someone's file", "oem0.inf=" + payload_entry(inf_name)}),
              tree_items(read_tree(store)));
}
