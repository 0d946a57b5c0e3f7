// Installing the staged INFs into a store and pointing its devices at them: what is installed,
// the message of a failure, which devices are updated or flagged, and the refusal of a user
// who is not an administrator.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "install/install.h"
#include "platform/setup_api.h"
#include "tests/support/driver_state.h"
#include "tests/support/file_tree.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const char cdc_acm[] = "USB\\Class_02&SubClass_02&Prot_01";

struct device_row {
    const char *instance_id;
    const char *hardware_ids;
    const char *compatible_ids;
    const char *presence;
    const char *flags;
    const char *bound;
    // After update_devices_for_id(the payload's INF, cdc_acm):
    const char *flags_after;
    const char *bound_after;
};

// The store's device list, and what updating the CDC-ACM class id makes of each device.
const device_row devices[] = {
    // Present, the id among the hardware ids: bound to the INF's copy in the store.
    {"USB\\VID_2341&PID_0043\\1", "USB\\VID_2341&PID_0043&REV_0001,USB\\Class_02&SubClass_02&Prot_01", "USB\\Class_02",
     "present", "0x00000000", "", "0x00000000", "oem0.inf"},
    // Present, the id among the compatible ids, in another letter case, already bound elsewhere.
    {"USB\\VID_2341&PID_0010\\2", "USB\\VID_2341&PID_0010", "usb\\CLASS_02&subclass_02&PROT_01", "present",
     "0x00000000", "usbser.inf", "0x00000000", "oem0.inf"},
    // Absent, in both lists: flagged, and counted twice; its other bits stay.
    {"USB\\VID_2341&PID_0001\\7", "USB\\Class_02&SubClass_02&Prot_01", "USB\\Class_02&SubClass_02&Prot_01", "absent",
     "0x00000401", "", "0x00000421", ""},
    // Absent, the id only in letter case.
    {"USB\\VID_3333&PID_4444\\2", "usb\\class_02&subclass_02&prot_01", "", "absent", "0", "", "0x00000020", ""},
    // Absent, a longer id that begins with this one: not flagged.
    {"USB\\VID_7777&PID_8888\\1", "USB\\Class_02&SubClass_02&Prot_01&Extra", "USB\\Class_02", "absent", "0x2", "",
     "0x00000002", ""},
    // The second INF's device, absent.
    {"USB\\VID_1234&PID_5678\\3", "USB\\VID_1234&PID_5678", "", "absent", "0x00000000", "", "0x00000000", ""},
    // Present and matching nothing.
    {"PCI\\VEN_8086&DEV_1234\\3&1", "PCI\\VEN_8086&DEV_1234", "PCI\\CC_0200", "present", "0x00000000", "net.inf",
     "0x00000000", "net.inf"},
};
// One for the present devices together, two for the absent one in both lists, one for the other.
const int cdc_acm_updates = 4;

std::string device_list()
{
    std::string text = "# Devices of a test machine.\n";
    for (const device_row &row : devices)
        text += std::string(row.instance_id) + "\t" + row.hardware_ids + "\t" + row.compatible_ids + "\t" + row.presence +
                "\t" + row.flags + "\t" + row.bound + "\n";
    return text;
}

// The flags and bound INF of every device in the store's list, by instance id.
std::vector<std::string> device_states(const std::string &list)
{
    std::vector<std::string> states;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find('\n', at);
        std::string line = list.substr(at, end - at);
        at = end == std::string::npos ? list.size() : end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        size_t from = 0;
        for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            fields.push_back(line.substr(from, tab - from));
        fields.push_back(line.substr(from));
        states.push_back(fields[0] + " " + (fields.size() == 6 ? fields[4] + " " + fields[5] : "(malformed)"));
    }
    return states;
}

std::vector<std::string> expected_states(bool after)
{
    std::vector<std::string> states;
    for (const device_row &row : devices) {
        // The list is written back with the flags as eight hexadecimal digits.
        DWORD flags = (DWORD)strtoul(after ? row.flags_after : row.flags, NULL, 0);
        char text[16];
        snprintf(text, sizeof text, "0x%08X", (unsigned)flags);
        states.push_back(std::string(row.instance_id) + " " + text + " " + (after ? row.bound_after : row.bound));
    }
    return states;
}

std::vector<std::string> names_in(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : read_tree(folder))
        names.push_back(entry.first);
    return names;
}

std::string system_text(DWORD code)
{
    char text[800];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, NULL, code, 0, text, sizeof text, NULL);
    return length != 0 ? std::string(text, length) : std::string();
}

class driver_install : public testing::Test {
protected:
    temp_folder temp, store;

    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root: installing INFs and changing devices takes administrator rights";
        reset_staged_infs();
        use_temp_dir(temp.path());
        use_setup_store(store.path());
        store.write("devices.txt", device_list());
        ASSERT_EQ(2, stage_driver_infs());
        ASSERT_EQ(2, count_missing_infs());
    }
    void TearDown() override { reset_staged_infs(); }

    std::string list() const { return read_file(store.path() + "devices.txt"); }
};

TEST_F(driver_install, with_every_inf_installed_calls_nothing)
{
    staged_inf_installed[0] = staged_inf_installed[1] = 1;
    for (int i = 0; i < 2; i++)
        fs::remove(fs::path(staged_inf_path[i]));
    file_tree before = read_tree(store.path());
    snprintf(error_text, sizeof error_text, "untouched");
    EXPECT_EQ(0, install_missing_infs());
    EXPECT_EQ(tree_items(before), tree_items(read_tree(store.path())));
    EXPECT_STREQ("untouched", error_text);
}

struct failure_case {
    const char *defect;
    bool remove;               // the staged file is gone, or else replaced by bytes
    const char *bytes;
    DWORD code;
    const char *code_text;
};

const failure_case failures[] = {
    {"second_staged_file_removed", true, "", ERROR_FILE_NOT_FOUND, "00000002"},
    {"second_staged_file_of_the_wrong_style", false, "[Version]\r\nSignature=\"$Windows 3.1$\"\r\n",
     ERROR_WRONG_INF_STYLE, "E0000100"},
};

TEST_F(driver_install, stops_at_the_first_failure_and_installs_only_the_rest_next_time)
{
    for (const failure_case &row : failures) {
        SCOPED_TRACE(row.defect);
        temp_folder case_store;
        use_setup_store(case_store.path());
        case_store.write("devices.txt", device_list());
        staged_inf_installed[0] = staged_inf_installed[1] = 0;
        if (row.remove)
            fs::remove(fs::path(staged_inf_path[1]));
        else
            temp.write("second.inf", row.bytes);

        EXPECT_EQ(-1, install_missing_infs());
        EXPECT_EQ(1, staged_inf_installed[0]);
        EXPECT_EQ(0, staged_inf_installed[1]);
        std::string text = system_text(row.code);
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ("\r\n", text.substr(text.size() - 2));
        EXPECT_EQ(std::string("Driver Installation Failed.\nAn error occurred while installing an INF file:\n") +
                      staged_inf_path[1] + "\nWindows error: " + row.code_text + " = \"" + text + "\"",
                  error_text);
        // The first INF is in, and its devices point at it.
        EXPECT_EQ(payload_entry("zorbel_serial.inf"), read_file(case_store.path() + "oem0.inf"));
        EXPECT_EQ(expected_states(true), device_states(read_file(case_store.path() + "devices.txt")));

        // Next time only the second is tried: the first's staged file is not even read.
        temp.write("second.inf", payload_entry("second.inf"));
        fs::remove(fs::path(staged_inf_path[0]));
        EXPECT_EQ(0, install_missing_infs());
        EXPECT_EQ(1, staged_inf_installed[1]);
        EXPECT_EQ(payload_entry("second.inf"), read_file(case_store.path() + "oem1.inf"));
        EXPECT_EQ(std::vector<std::string>({"devices.txt", "oem0.inf", "oem1.inf"}), names_in(case_store.path()));
        temp.write("zorbel_serial.inf", payload_entry("zorbel_serial.inf"));
    }
}

TEST_F(driver_install, updates_present_devices_once_per_id_and_flags_absent_ones_for_each_list)
{
    EXPECT_EQ(cdc_acm_updates, update_devices_for_id(staged_inf_path[0], cdc_acm));
    EXPECT_EQ(expected_states(true), device_states(list()));
    EXPECT_EQ(payload_entry("zorbel_serial.inf"), read_file(store.path() + "oem0.inf"));
}

TEST_F(driver_install, without_present_devices_counts_only_the_flagged_ones)
{
    EXPECT_EQ(0, update_devices_for_id(staged_inf_path[1], "USB\\VID_9999&PID_9999"));
    EXPECT_EQ(1, update_devices_for_id(staged_inf_path[1], "usb\\vid_1234&pid_5678"));
    EXPECT_FALSE(fs::exists(fs::path(store.path() + "oem0.inf"))) << "no device was updated: no INF to install";
}

TEST_F(driver_install, updates_all_devices_of_the_installed_infs_only)
{
    staged_inf_installed[0] = 0;
    staged_inf_installed[1] = 1;
    EXPECT_EQ(1, update_all_devices());
    std::vector<std::string> states = expected_states(false);
    states[5] = "USB\\VID_1234&PID_5678\\3 0x00000020 ";
    EXPECT_EQ(states, device_states(list()));
}

TEST_F(driver_install, takes_from_device_list_only_lines_of_the_install_section_with_an_id)
{
    std::string lines;
    for (int pid = 1; pid <= 7; pid++) {
        char line[96];
        snprintf(line, sizeof line, "USB\\VID_AAAA&PID_%04d\\1\tUSB\\VID_AAAA&PID_%04d\t\tabsent\t0\t\n", pid, pid);
        lines += line;
    }
    store.write("devices.txt", lines);
    temp.write("device_list_lines.inf", read_file(VANTORIX_SOURCE_DIR "/tests/fixtures/driver/device_list_lines.inf"));
    EXPECT_EQ(2, update_devices_from_inf((temp.path() + "device_list_lines.inf").c_str()));
    std::vector<std::string> flagged;
    for (const std::string &state : device_states(list()))
        if (state.find(" 0x00000020 ") != std::string::npos)
            flagged.push_back(state.substr(0, state.find(' ')));
    EXPECT_EQ(std::vector<std::string>({"USB\\VID_AAAA&PID_0001\\1", "USB\\VID_AAAA&PID_0004\\1"}), flagged);
    EXPECT_EQ(0, update_devices_from_inf((temp.path() + "not_there.inf").c_str()));
}

// A child that becomes nobody for good, runs the check, and exits 0 when it held.
template <typename Check> int as_nobody(Check check)
{
    return exit_status_as_nobody([&] { return check() ? 0 : 1; });
}

TEST_F(driver_install, refuses_a_user_who_is_not_an_administrator)
{
    file_tree before = read_tree(store.path());
    EXPECT_EQ(0, as_nobody([] {
        std::string expected_code = "\nWindows error: 00000005 = \"" + system_text(ERROR_ACCESS_DENIED) + "\"";
        return install_missing_infs() == -1 && staged_inf_installed[0] == 0 &&
               std::string(error_text).find(expected_code) != std::string::npos;
    })) << "1: the installation did not fail with access denied; 3: the child could not drop";
    EXPECT_EQ(0, as_nobody([] {
        bool refused = !UpdateDriverForPlugAndPlayDevicesA(NULL, cdc_acm, staged_inf_path[0], 0, NULL) &&
                       GetLastError() == ERROR_ACCESS_DENIED;
        return refused && update_devices_for_id(staged_inf_path[0], cdc_acm) == 0;
    }));
    EXPECT_EQ(tree_items(before), tree_items(read_tree(store.path())));
}

}
