// Our layer's devices: the device list read line by line, the device set and its properties,
// node status, stored flags, and binding present devices to an INF.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/setup_api.h"
#include "tests/support/file_tree.h"
#include "tests/support/temp_folder.h"

namespace {

// Six fields between tabs: instance id, hardware ids separated by commas, compatible ids,
// presence, flags and bound INF. The compatible ids and the INF are empty here, and the closing
// tab is needed, since without it the line would have five fields.
const char good_line[] = "USB\\VID_2341&PID_0043\\1\tUSB\\VID_2341&PID_0043,USB\\Class_02\t\tpresent\t0x10\t";

// Each test has a store folder of its own, which the layer finds through the environment variable,
// and a second folder for INFs that are not in the store yet.
class device_list : public testing::Test {
protected:
    temp_folder store, sources;

    void SetUp() override { setenv("VANTORIX_SETUP_STORE", store.path().c_str(), 1); }

    std::string list() const { return read_file(store.path() + "devices.txt"); }
};

// The instance ids of the devices in a fresh set, in order.
std::vector<std::string> instance_ids()
{
    std::vector<std::string> ids;
    HDEVINFO devices = SetupDiGetClassDevsA(NULL, NULL, NULL, DIGCF_ALLCLASSES);
    // The marker keeps a failed call apart from an empty set, which one test expects as an empty
    // vector.
    if (devices == INVALID_HANDLE_VALUE)
        return {"(no set)"};
    SP_DEVINFO_DATA device;
    // The set gives no count, so the loop asks for one index after another until a call fails;
    // running out of items is the only right reason for that.
    for (DWORD index = 0;; index++) {
        // The caller has to fill in the record's size before the call, which refuses a record of
        // any other size.
        device.cbSize = sizeof device;
        if (!SetupDiEnumDeviceInfo(devices, index, &device)) {
            EXPECT_EQ((DWORD)ERROR_NO_MORE_ITEMS, GetLastError());
            break;
        }
        char id[256];
        EXPECT_TRUE(SetupDiGetDeviceInstanceIdA(devices, &device, id, sizeof id, NULL));
        ids.push_back(id);
    }
    SetupDiDestroyDeviceInfoList(devices);
    return ids;
}

struct line_case {
    const char *defect;
    const char *line;
};

// Each row has one defect. The comment row would be a good line without its "# ", 0x100000000 is
// one more than 32 bits can hold, and the repeated instance id is that of the good line before it,
// so the first of the two must win.
const line_case ignored_lines[] = {
    {"comment", "# USB\\X\\1\tUSB\\X\t\tpresent\t0\t"},
    {"blank", ""},
    {"five_fields", "USB\\X\\1\tUSB\\X\t\tpresent\t0"},
    {"seven_fields", "USB\\X\\1\tUSB\\X\t\tpresent\t0\t\textra"},
    {"empty_instance_id", "\tUSB\\X\t\tpresent\t0\t"},
    {"empty_id_between_commas", "USB\\X\\1\tUSB\\X,,USB\\Y\t\tpresent\t0\t"},
    {"trailing_comma", "USB\\X\\1\tUSB\\X,\t\tpresent\t0\t"},
    {"presence_in_capitals", "USB\\X\\1\tUSB\\X\t\tPresent\t0\t"},
    {"presence_missing", "USB\\X\\1\tUSB\\X\t\t\t0\t"},
    {"flags_negative", "USB\\X\\1\tUSB\\X\t\tpresent\t-1\t"},
    {"flags_over_32_bits", "USB\\X\\1\tUSB\\X\t\tpresent\t0x100000000\t"},
    {"flags_not_a_number", "USB\\X\\1\tUSB\\X\t\tpresent\tzero\t"},
    {"flags_with_a_space", "USB\\X\\1\tUSB\\X\t\tpresent\t 1\t"},
    {"flags_empty", "USB\\X\\1\tUSB\\X\t\tpresent\t\t"},
    {"instance_id_repeated", "USB\\VID_2341&PID_0043\\1\tUSB\\X\t\tabsent\t0\t"},
    {"spaces_for_tabs", "USB\\X\\1 USB\\X  present 0 "},
};

TEST_F(device_list, ignores_a_malformed_line_and_keeps_it_when_written_back)
{
    for (const line_case &row : ignored_lines) {
        SCOPED_TRACE(row.defect);
        std::string text = std::string(good_line) + "\n" + row.line + "\n";
        // The good line comes first in each list, so a reader that gave up at the bad line would
        // still find it; the bad line is shown to be skipped by the single id that comes back.
        store.write("devices.txt", text);
        EXPECT_EQ(std::vector<std::string>({"USB\\VID_2341&PID_0043\\1"}), instance_ids());

        // Storing the good device's flags rewrites its line only.
        HDEVINFO devices = SetupDiGetClassDevsA(NULL, NULL, NULL, DIGCF_ALLCLASSES);
        SP_DEVINFO_DATA device;
        device.cbSize = sizeof device;
        ASSERT_TRUE(SetupDiEnumDeviceInfo(devices, 0, &device));
        DWORD flags = 0x30;
        // Storing a property takes root, so for other users the test covers only the reading.
        if (geteuid() == 0) {
            ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyA(devices, &device, SPDRP_CONFIGFLAGS, (BYTE *)&flags, 4));
            // The stored flags come back as eight hexadecimal digits, so 0x10 becomes 0x00000030,
            // while the malformed line returns byte for byte.
            EXPECT_EQ(std::string("USB\\VID_2341&PID_0043\\1\tUSB\\VID_2341&PID_0043,USB\\Class_02\t\tpresent\t0x00000030\t\n") +
                          row.line + "\n",
                      list());
        }
        SetupDiDestroyDeviceInfoList(devices);
    }
}

// No devices.txt is written, and the result must be an empty set, not a failed call, which would
// give the "(no set)" marker.
TEST_F(device_list, that_is_missing_holds_no_device)
{
    EXPECT_EQ(std::vector<std::string>(), instance_ids());
}

TEST_F(device_list, refuses_a_record_of_another_size)
{
    // A 64-bit program's record is 32 bytes; the 28 of a 32-bit one is a record of another size.
    store.write("devices.txt", std::string(good_line) + "\n");
    HDEVINFO devices = SetupDiGetClassDevsA(NULL, NULL, NULL, DIGCF_ALLCLASSES);
    ASSERT_NE(INVALID_HANDLE_VALUE, devices);
    SP_DEVINFO_DATA device;
    // Picks whichever of the two sizes is not this build's own, so the test holds for 32-bit and
    // 64-bit programs.
    device.cbSize = sizeof device == 28 ? 32 : 28;
    EXPECT_FALSE(SetupDiEnumDeviceInfo(devices, 0, &device));
    EXPECT_EQ((DWORD)ERROR_INVALID_USER_BUFFER, GetLastError());
    device.cbSize = sizeof device;
    // The same set and index work once the size is right, so the refusal has not spoiled the set.
    EXPECT_TRUE(SetupDiEnumDeviceInfo(devices, 0, &device));
    SetupDiDestroyDeviceInfoList(devices);
}

TEST_F(device_list, gives_id_lists_and_flags_as_the_registry_holds_them)
{
    store.write("devices.txt", std::string(good_line) + "\n");
    HDEVINFO devices = SetupDiGetClassDevsA(NULL, NULL, NULL, DIGCF_ALLCLASSES);
    SP_DEVINFO_DATA device;
    device.cbSize = sizeof device;
    ASSERT_TRUE(SetupDiEnumDeviceInfo(devices, 0, &device));

    // The first id has 21 characters and the second 12; with a NUL after each and one more to end
    // the list that makes 36. The length must be given, as the string would otherwise stop at the
    // first NUL.
    const std::string ids("USB\\VID_2341&PID_0043\0USB\\Class_02\0\0", 36);
    char buffer[64];
    DWORD type = 0, required = 0;
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_HARDWAREID, &type, (BYTE *)buffer,
                                                  sizeof buffer, &required));
    EXPECT_EQ((DWORD)REG_MULTI_SZ, type);
    EXPECT_EQ(ids.size(), required);
    EXPECT_EQ(ids, std::string(buffer, required));
    // A buffer of 35 bytes is one short. The call fails but still reports 36, so a caller can make
    // a large enough buffer and ask again.
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_HARDWAREID, &type, (BYTE *)buffer,
                                                   (DWORD)ids.size() - 1, &required));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(ids.size(), required);

    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_COMPATIBLEIDS, &type, (BYTE *)buffer,
                                                   sizeof buffer, NULL));
    EXPECT_EQ((DWORD)ERROR_INVALID_DATA, GetLastError()) << "a device without compatible ids has no such value";

    DWORD flags = 0;
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_CONFIGFLAGS, &type, (BYTE *)&flags,
                                                  sizeof flags, &required));
    EXPECT_EQ((DWORD)REG_DWORD, type);
    EXPECT_EQ(4u, required);
    EXPECT_EQ(0x10u, flags);
    SetupDiDestroyDeviceInfoList(devices);
}

TEST_F(device_list, stores_flags_for_the_next_set_through_a_whole_new_file)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: storing device properties takes administrator rights";
    store.write("devices.txt", std::string(good_line) + "\n");
    HDEVINFO devices = SetupDiGetClassDevsA(NULL, NULL, NULL, DIGCF_ALLCLASSES);
    SP_DEVINFO_DATA device;
    device.cbSize = sizeof device;
    ASSERT_TRUE(SetupDiEnumDeviceInfo(devices, 0, &device));
    DWORD flags = 0x12345678;
    // Neither refused call may store anything: two bytes are too few for a DWORD, and the hardware
    // ids cannot be set.
    EXPECT_FALSE(SetupDiSetDeviceRegistryPropertyA(devices, &device, SPDRP_CONFIGFLAGS, (BYTE *)&flags, 2));
    EXPECT_FALSE(SetupDiSetDeviceRegistryPropertyA(devices, &device, SPDRP_HARDWAREID, (BYTE *)&flags, 4));
    ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyA(devices, &device, SPDRP_CONFIGFLAGS, (BYTE *)&flags, 4));
    SetupDiDestroyDeviceInfoList(devices);

    // A new set is made from the file, so finding the value there shows that it was stored and not
    // merely remembered by the old set.
    devices = SetupDiGetClassDevsA(NULL, NULL, NULL, DIGCF_ALLCLASSES);
    ASSERT_TRUE(SetupDiEnumDeviceInfo(devices, 0, &device));
    DWORD stored = 0;
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_CONFIGFLAGS, NULL, (BYTE *)&stored, 4, NULL));
    EXPECT_EQ(0x12345678u, stored);
    SetupDiDestroyDeviceInfoList(devices);
    // Nothing beside the list: its temporary file took its place.
    EXPECT_EQ(std::vector<std::string>({"devices.txt=USB\\VID_2341&PID_0043\\1\tUSB\\VID_2341&PID_0043,USB\\Class_02\t\t"
                                        "present\t0x12345678\t\n"}),
              tree_items(read_tree(store.path())));
}

TEST_F(device_list, tells_absent_devices_from_present_ones_as_the_list_stands_now)
{
    // Without DIGCF_PRESENT a set also holds absent devices, in the order of the list, so index 0
    // is the present one and index 1 the absent one.
    store.write("devices.txt", std::string(good_line) + "\nUSB\\A\\1\tUSB\\A\t\tabsent\t0\t\n");
    HDEVINFO devices = SetupDiGetClassDevsA(NULL, NULL, NULL, DIGCF_ALLCLASSES);
    SP_DEVINFO_DATA present, absent;
    present.cbSize = absent.cbSize = sizeof(SP_DEVINFO_DATA);
    ASSERT_TRUE(SetupDiEnumDeviceInfo(devices, 0, &present));
    ASSERT_TRUE(SetupDiEnumDeviceInfo(devices, 1, &absent));
    ULONG status = 1, problem = 1;
    EXPECT_EQ((CONFIGRET)CR_SUCCESS, CM_Get_DevNode_Status(&status, &problem, present.DevInst, 0));
    EXPECT_EQ((CONFIGRET)CR_NO_SUCH_DEVNODE, CM_Get_DevNode_Status(&status, &problem, absent.DevInst, 0));
    // Node 0 belongs to no device, which is a different error from a known device that is not
    // plugged in.
    EXPECT_EQ((CONFIGRET)CR_INVALID_DEVNODE, CM_Get_DevNode_Status(&status, &problem, 0, 0));
    // Unplugged after the set was made.
    store.write("devices.txt", "USB\\VID_2341&PID_0043\\1\tUSB\\VID_2341&PID_0043\t\tabsent\t0\t\n");
    // The node number comes from the set made earlier, yet the answer follows the rewritten list.
    EXPECT_EQ((CONFIGRET)CR_NO_SUCH_DEVNODE, CM_Get_DevNode_Status(&status, &problem, present.DevInst, 0));
    SetupDiDestroyDeviceInfoList(devices);
}

TEST_F(device_list, binds_only_present_devices_that_list_the_id_in_any_case)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: updating drivers takes administrator rights";
    // The first device matches through a compatible id in lower case, the second through a
    // hardware id in capitals, the third not at all, and the last matches but is absent.
    const std::string devices = "USB\\P\\1\tUSB\\VID_1\tusb\\class_02\tpresent\t0\told.inf\n"
                                "USB\\P\\2\tUSB\\CLASS_02\t\tpresent\t0\t\n"
                                "USB\\P\\3\tUSB\\VID_3\t\tpresent\t0\t\n"
                                "USB\\A\\1\tUSB\\Class_02\t\tabsent\t0\t\n";
    store.write("devices.txt", devices);
    const std::string inf = "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Ports\r\n";
    sources.write("driver.inf", inf);
    std::string path = sources.path() + "driver.inf";

    // No device has this id, so the call must fail before it copies the INF or rewrites the list;
    // the flags even keep their short form, 0.
    EXPECT_FALSE(UpdateDriverForPlugAndPlayDevicesA(NULL, "USB\\VID_9", path.c_str(), 0, NULL));
    EXPECT_EQ((DWORD)ERROR_NO_SUCH_DEVINST, GetLastError());
    EXPECT_EQ(std::vector<std::string>({"devices.txt=" + devices}), tree_items(read_tree(store.path())))
        << "nothing installed when no device matched";

    // Starts as TRUE so that the FALSE checked below must have been written by the call.
    BOOL reboot = TRUE;
    ASSERT_TRUE(UpdateDriverForPlugAndPlayDevicesA(NULL, "USB\\Class_02", path.c_str(), 0, &reboot));
    EXPECT_FALSE(reboot);
    // Only the first two devices get the new INF, the first losing old.inf for it, but every line
    // is written back with its flags as eight digits.
    EXPECT_EQ("USB\\P\\1\tUSB\\VID_1\tusb\\class_02\tpresent\t0x00000000\toem0.inf\n"
              "USB\\P\\2\tUSB\\CLASS_02\t\tpresent\t0x00000000\toem0.inf\n"
              "USB\\P\\3\tUSB\\VID_3\t\tpresent\t0x00000000\t\n"
              "USB\\A\\1\tUSB\\Class_02\t\tabsent\t0x00000000\t\n",
              list());
    EXPECT_EQ(inf, read_file(store.path() + "oem0.inf"));

    sources.write("wrong.inf", "[Version]\r\nSignature=\"$Windows 3.1$\"\r\n");
    // Devices with this id are present, so the failure comes from the INF's signature and not from
    // a lack of matches.
    EXPECT_FALSE(UpdateDriverForPlugAndPlayDevicesA(NULL, "USB\\Class_02", (sources.path() + "wrong.inf").c_str(), 0, NULL));
    EXPECT_EQ((DWORD)ERROR_WRONG_INF_STYLE, GetLastError());
}

}
