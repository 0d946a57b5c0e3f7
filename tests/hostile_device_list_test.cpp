// A device list that no installer of ours wrote: which of its lines the driver updates, the
// exact flags and INFs it writes, and the other lines kept byte for byte when the list is
// rewritten.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/setup_api.h"
#include "tests/support/driver_state.h"
#include "tests/support/file_tree.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string cdc_acm = "USB\\Class_02&SubClass_02&Prot_01";

struct line_case {
    const char *defect;
    std::string line;        // without its "\n"
    std::string line_after;  // after update_devices_for_id(the payload's INF, cdc_acm)
    int marks;               // what the line adds to the count as an absent device
};

// A malformed line: ignored, and written back as it was.
line_case kept(const char *defect, const std::string &line)
{
    return {defect, line, line, 0};
}

std::string with_nul(const char *before, const std::string &after)
{
    return before + std::string(1, '\0') + after;
}

// Ids that fill more than the driver's 32 KB buffer for a device's id list.
const std::string many_ids = [] {
    std::string ids = cdc_acm;
    while (ids.size() < 40000)
        ids += ",USB\\VID_0000&PID_0000&MI_00";
    return ids;
}();

const line_case line_cases[] = {
    // Malformed: ignored, and written back as they were.
    kept("five_fields", "USB\\M\\1\t" + cdc_acm + "\t\tabsent\t0"),
    kept("eight_fields", "USB\\M\\2\t" + cdc_acm + "\t\tabsent\t0\t\t\t"),
    kept("only_tabs", "\t\t\t\t\t"),
    kept("flags_not_numeric", "USB\\M\\3\t" + cdc_acm + "\t\tabsent\tsome\t"),
    kept("flags_past_32_bits", "USB\\M\\4\t" + cdc_acm + "\t\tabsent\t4294967296\t"),
    kept("flags_past_64_bits", "USB\\M\\5\t" + cdc_acm + "\t\tabsent\t18446744073709551616\t"),
    kept("flags_hexadecimal_past_32_bits", "USB\\M\\6\t" + cdc_acm + "\t\tabsent\t0x100000000\t"),
    kept("flags_prefix_twice", "USB\\M\\7\t" + cdc_acm + "\t\tabsent\t0x0x20\t"),
    kept("flags_prefix_without_digits", "USB\\M\\8\t" + cdc_acm + "\t\tabsent\t0x\t"),
    kept("flags_nul_after_digits", "USB\\M\\9\t" + cdc_acm + "\t\tabsent\t" + with_nul("1", "7\t")),
    kept("empty_instance_id", "\t" + cdc_acm + "\t\tabsent\t0\t"),
    kept("empty_id_between_commas", "USB\\M\\10\t" + cdc_acm + ",,USB\\X\t\tabsent\t0\t"),
    kept("nul_in_presence", "USB\\M\\11\t" + cdc_acm + "\t\t" + with_nul("absent", "\t0\t")),
    kept("line_of_a_megabyte", std::string(1 << 20, 'x')),
    // Devices: rewritten with their flags as eight hexadecimal digits.
    {"absent", "USB\\D\\1\t" + cdc_acm + "\t\tabsent\t0\t", "USB\\D\\1\t" + cdc_acm + "\t\tabsent\t0x00000020\t", 1},
    {"flags_decimal_with_a_leading_zero", "USB\\D\\2\t" + cdc_acm + "\t\tabsent\t010\t",
     "USB\\D\\2\t" + cdc_acm + "\t\tabsent\t0x0000002A\t", 1},
    {"flags_all_set", "USB\\D\\3\t" + cdc_acm + "\t\tabsent\t4294967295\t",
     "USB\\D\\3\t" + cdc_acm + "\t\tabsent\t0xFFFFFFFF\t", 1},
    {"flags_upper_case_prefix", "USB\\D\\4\t" + cdc_acm + "\t\tabsent\t0XdF\t",
     "USB\\D\\4\t" + cdc_acm + "\t\tabsent\t0x000000FF\t", 1},
    {"nul_in_instance_id", with_nul("USB\\D\\5", "x\t" + cdc_acm + "\t\tabsent\t0\t"),
     with_nul("USB\\D\\5", "x\t" + cdc_acm + "\t\tabsent\t0x00000020\t"), 1},
    // The registry's value ends each id at a NUL, so the id after it is one of the device's own.
    {"nul_in_hardware_ids", "USB\\D\\6\t" + with_nul("USB\\Other", cdc_acm) + "\t\tabsent\t0\t",
     "USB\\D\\6\t" + with_nul("USB\\Other", cdc_acm) + "\t\tabsent\t0x00000020\t", 1},
    {"instance_id_of_a_megabyte", std::string(1 << 20, 'i') + "\t" + cdc_acm + "\t\tabsent\t0\t",
     std::string(1 << 20, 'i') + "\t" + cdc_acm + "\t\tabsent\t0x00000020\t", 1},
    // An id list that does not fit the driver's buffer is not read; the other list still is.
    {"absent_with_ids_past_the_buffer", "USB\\D\\7\t" + many_ids + "\t\tabsent\t0\t",
     "USB\\D\\7\t" + many_ids + "\t\tabsent\t0x00000000\t", 0},
    {"absent_with_ids_past_the_buffer_and_compatible_ones", "USB\\D\\8\t" + many_ids + "\t" + cdc_acm + "\tabsent\t0\t",
     "USB\\D\\8\t" + many_ids + "\t" + cdc_acm + "\tabsent\t0x00000020\t", 1},
    // Present devices are bound however long their lists: the binding reads the list itself.
    {"present_with_ids_past_the_buffer", "USB\\D\\9\t" + many_ids + "\t\tpresent\t0\told.inf",
     "USB\\D\\9\t" + many_ids + "\t\tpresent\t0x00000000\toem0.inf", 0},
    // Malformed again: a device of this instance id came before.
    kept("instance_id_of_an_earlier_line", "USB\\D\\1\t" + cdc_acm + "\t\tabsent\t0\t"),
};

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "(no line ending)");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The names in a folder, without reading what they name.
std::vector<std::string> names_in(const std::string &folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(fs::path(folder)))
        names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

// The shown part of a line: some are a megabyte long.
std::string shown(const std::string &line)
{
    return line.size() <= 200 ? line : line.substr(0, 200) + "... (" + std::to_string(line.size()) + " bytes)";
}

class hostile_device_list : public testing::Test {
protected:
    temp_folder temp, store;

    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root: changing devices takes administrator rights";
        reset_staged_infs();
        use_temp_dir(temp.path());
        use_setup_store(store.path());
        ASSERT_EQ(2, stage_driver_infs());
    }
    void TearDown() override
    {
        reset_staged_infs();
        use_first_temp_dir();
    }

    int update() const { return update_devices_for_id(staged_inf_path[0], cdc_acm.c_str()); }
    std::string list() const { return read_file(store.path() + "devices.txt"); }
};

TEST_F(hostile_device_list, updates_the_devices_among_malformed_lines_and_keeps_those_as_they_were)
{
    std::string text;
    int marks = 0;
    for (const line_case &row : line_cases) {
        text += row.line + "\n";
        marks += row.marks;
    }
    store.write("devices.txt", text);
    // One for the present device, and one for each mark.
    EXPECT_EQ(1 + marks, update());
    std::vector<std::string> lines = split_lines(list());
    ASSERT_EQ(sizeof line_cases / sizeof line_cases[0], lines.size());
    for (size_t i = 0; i < lines.size(); i++) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << line_cases[i].defect);
        EXPECT_TRUE(line_cases[i].line_after == lines[i]) << "expected " << shown(line_cases[i].line_after) << "\ngot "
                                                          << shown(lines[i]);
    }
    EXPECT_EQ(std::vector<std::string>({"devices.txt", "oem0.inf"}), names_in(store.path()));
}

struct file_case {
    const char *defect;
    std::string bytes;
    int count;
    std::string bytes_after;
};

const file_case file_cases[] = {
    {"empty", "", 0, ""},
    {"blank_lines_only", "\n\n\n", 0, "\n\n\n"},
    {"nul_bytes_only", std::string(8, '\0'), 0, std::string(8, '\0')},
    // A device's line is written anew, ending in "\n"; every other line keeps its bytes and its
    // ending, a last one without any included.
    {"no_final_line_ending", "# devices\nUSB\\D\\1\t" + cdc_acm + "\t\tabsent\t0\t", 1,
     "# devices\nUSB\\D\\1\t" + cdc_acm + "\t\tabsent\t0x00000020\t\n"},
    {"no_final_line_ending_on_a_kept_line", "USB\\D\\1\t" + cdc_acm + "\t\tabsent\t0\t\nmalformed\r", 1,
     "USB\\D\\1\t" + cdc_acm + "\t\tabsent\t0x00000020\t\nmalformed\r"},
    {"cr_lf_line_endings", "# devices\r\nUSB\\D\\1\t" + cdc_acm + "\t\tabsent\t0\t\r\nmalformed\r\n", 1,
     "# devices\r\nUSB\\D\\1\t" + cdc_acm + "\t\tabsent\t0x00000020\t\nmalformed\r\n"},
    {"cr_lf_on_a_present_device", "USB\\D\\1\t" + cdc_acm + "\t\tpresent\t0\t\r\n", 1,
     "USB\\D\\1\t" + cdc_acm + "\t\tpresent\t0x00000000\toem0.inf\n"},
    // Only the last "\r" is the line's ending; the one before it is the bound INF's name.
    {"two_crs_before_lf", "USB\\D\\1\t" + cdc_acm + "\t\tabsent\t0\t\r\r\n", 1,
     "USB\\D\\1\t" + cdc_acm + "\t\tabsent\t0x00000020\t\r\n"},
};

TEST_F(hostile_device_list, as_a_whole_gives_the_exact_count_and_bytes)
{
    for (const file_case &row : file_cases) {
        SCOPED_TRACE(row.defect);
        temp_folder case_store;
        use_setup_store(case_store.path());
        case_store.write("devices.txt", row.bytes);
        EXPECT_EQ(row.count, update());
        EXPECT_EQ(row.bytes_after, read_file(case_store.path() + "devices.txt"));
    }
}

TEST_F(hostile_device_list, that_is_no_regular_file_holds_no_device_and_is_left_alone)
{
    std::string path = store.path() + "devices.txt";
    for (const char *defect : {"fifo", "folder"}) {
        SCOPED_TRACE(defect);
        ASSERT_EQ(0, std::string(defect) == "fifo" ? mkfifo(path.c_str(), 0644) : mkdir(path.c_str(), 0755));
        EXPECT_EQ(INVALID_HANDLE_VALUE, SetupDiGetClassDevsA(NULL, NULL, NULL, DIGCF_ALLCLASSES));
        EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
        EXPECT_FALSE(UpdateDriverForPlugAndPlayDevicesA(NULL, cdc_acm.c_str(), staged_inf_path[0], 0, NULL));
        EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
        EXPECT_EQ(0, update());
        EXPECT_EQ(std::vector<std::string>({std::string(defect) == "fifo" ? "devices.txt" : "devices.txt/"}),
                  names_in(store.path()));
        ASSERT_EQ(0, remove(path.c_str()));
    }
}

}
