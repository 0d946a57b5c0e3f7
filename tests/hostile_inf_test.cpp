// INF files that no installer of ours wrote: what our layer's reader makes of each, and what the
// installed check and installing do with a store full of them beside the real one.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "install/install.h"
#include "platform/setup_api.h"
#include "tests/support/driver_state.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string signature = "[Version]\r\nSignature=\"$Windows NT$\"\r\n";

std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.is_open()) << path;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string fixture(const char *name)
{
    return file_bytes(std::string(VANTORIX_SOURCE_DIR "/tests/fixtures/hostile_inf/") + name);
}

std::string repeated(const std::string &text, size_t times)
{
    std::string result;
    result.reserve(text.size() * times);
    for (size_t i = 0; i < times; i++)
        result += text;
    return result;
}

// The version text that texts of these lines make in the check's 8192-byte buffer, where a text
// that does not fit in the room left is left out.
std::string version_text_of(const std::vector<std::string> &texts)
{
    std::string joined;
    for (const std::string &text : texts)
        if (joined.size() + text.size() + 1 <= 8192)
            joined += text;
    return joined;
}

struct inf_case {
    std::string defect;
    std::string bytes;
    DWORD error;  // 0: it opens
    std::string version_text;
    std::vector<std::string> test_texts;  // the texts of its [Test] lines
};

inf_case version_of_10000_lines()
{
    inf_case row = {"version_of_10000_lines", signature, 0, "", {}};
    std::vector<std::string> texts = {"$Windows NT$"};
    for (int i = 0; i < 10000; i++) {
        std::string value = "value" + std::to_string(i);
        row.bytes += "Line = " + value + "\r\n";
        texts.push_back(value);
    }
    row.version_text = version_text_of(texts);
    return row;
}

inf_case version_line_of(size_t length)
{
    std::string value(length, 'p');
    return {"version_line_of_" + std::to_string(length) + "_bytes",
            signature + "Provider=" + value + "\r\nClass=Ports\r\n[Test]\r\nKey=" + value + "\r\n", 0,
            "$Windows NT$Ports", {value}};
}

// Sections of the same name are one section, whatever their case, however many others there are.
inf_case many_sections()
{
    inf_case row = {"100000_sections", "", 0, "$Windows NT$Ports", {"first", "again"}};
    row.bytes = "[Test]\r\nK=first\r\n";
    for (int i = 0; i < 100000; i++)
        row.bytes += "[S" + std::to_string(i) + "]\r\nK=v" + std::to_string(i) + "\r\n";
    row.bytes += signature + "Class=Ports\r\n[test]\r\nK=again\r\n";
    return row;
}

// Each name found ignoring case, the first of a name counting, however many there are.
inf_case many_strings()
{
    inf_case row = {"100000_strings", signature + "Provider=%s99999%\r\n[Test]\r\nAll=", 0, "$Windows NT$v99999", {""}};
    std::string strings = "[Strings]\r\n";
    for (int i = 0; i < 100000; i++) {
        std::string name = "S" + std::to_string(i), value = "v" + std::to_string(i);
        row.bytes += "%" + name + "%";
        row.test_texts[0] += value;
        strings += name + "=" + value + "\r\n";
    }
    row.bytes += "\r\n" + strings + "S0=second\r\n";
    return row;
}

// Values are not substituted again: a chain ends after its first link.
inf_case chain_of_strings()
{
    inf_case row = {"chain_of_10000_strings", signature + "Provider=%S0%\r\n[Strings]\r\n", 0, "$Windows NT$%S1%", {}};
    for (int i = 0; i < 10000; i++)
        row.bytes += "S" + std::to_string(i) + "=%S" + std::to_string(i + 1) + "%\r\n";
    return row;
}

inf_case long_substitution()
{
    std::string value(65536, 'v');
    return {"value_of_64_kb_used_100_times",
            signature + "[Test]\r\nKey=" + repeated("%V%", 100) + "\r\n[Strings]\r\nV=" + value + "\r\n", 0,
            "$Windows NT$", {repeated(value, 100)}};
}

// A file of a megabyte whose values would come to a hundred: the open fails as the platform's
// does when it runs out of memory, instead of taking all there is.
inf_case substitution_past_room(const char *defect, const std::string &lines)
{
    return {defect, signature + "[Test]\r\n" + lines + "[Strings]\r\nV=" + std::string(1 << 20, 'v') + "\r\n",
            ERROR_NOT_ENOUGH_MEMORY, "", {}};
}

const std::vector<inf_case> &inf_cases()
{
    static const std::vector<inf_case> cases = {
        {"empty", fixture("empty.inf"), ERROR_WRONG_INF_STYLE, "", {}},
        {"nul_bytes_only", fixture("nul_bytes_only.inf"), ERROR_EXPECTED_SECTION_NAME, "", {}},
        // Texts end at their first NUL, as the platform's do.
        {"nul_in_a_value", fixture("nul_in_a_value.inf"), 0, "$Windows NT$ZorPorts", {}},
        {"ff_bytes", fixture("ff_bytes.inf"), 0, "$Windows NT$\xFF\xFEZorbel\xFF", {}},
        // Without "\n" the file is one line: a [Version] section with nothing in it.
        {"lone_cr_line_ends", fixture("lone_cr_line_ends.inf"), ERROR_WRONG_INF_STYLE, "", {}},
        // A quote left open ends with its line, not with the "\r" before the line's "\n".
        {"unterminated_quote", fixture("unterminated_quote.inf"), 0, "$Windows NT$Zorbel, Boards ; no commentPorts",
         {}},
        {"string_names_itself", fixture("string_names_itself.inf"), 0, "$Windows NT$%Maker%", {}},
        {"strings_name_each_other", fixture("strings_name_each_other.inf"), 0, "$Windows NT$%B%%A%", {}},
        {"percent_never_closed", fixture("percent_never_closed.inf"), 0, "$Windows NT$%Maker100%%", {}},
        {"section_name_never_closed_at_end", fixture("section_name_never_closed_at_end.inf"),
         ERROR_BAD_SECTION_NAME_LINE, "", {}},
        {"continuation_at_end_of_file", fixture("continuation_at_end_of_file.inf"), 0, "$Windows NT$Zorbel", {}},
        version_of_10000_lines(),
        version_line_of(8192),
        version_line_of(1 << 20),
        many_sections(),
        many_strings(),
        chain_of_strings(),
        long_substitution(),
        substitution_past_room("substitution_past_room_on_one_line", "Key=" + repeated("%V%", 100) + "\r\n"),
        substitution_past_room("substitution_past_room_over_many_lines", repeated("Key=%V%\r\n", 100)),
    };
    return cases;
}

// The texts of a section's lines, however long.
std::vector<std::string> section_texts(HINF inf, const char *section)
{
    std::vector<std::string> texts;
    INFCONTEXT line;
    if (!SetupFindFirstLineA(inf, section, NULL, &line))
        return texts;
    do {
        DWORD size = 0;
        std::string text = "(no size)";
        if (SetupGetLineTextA(&line, inf, NULL, NULL, NULL, 0, &size)) {
            text.assign(size, 'x');
            if (SetupGetLineTextA(&line, inf, NULL, NULL, &text[0], size, NULL) && text.back() == '\0')
                text.pop_back();
            else
                text = "(no text)";
        }
        texts.push_back(text);
    } while (SetupFindNextLine(&line, &line));
    return texts;
}

// Sizes and beginnings only: some texts are megabytes long.
std::string described(const std::vector<std::string> &texts)
{
    std::string description;
    for (const std::string &text : texts)
        description += "[" + std::to_string(text.size()) + " bytes: " + text.substr(0, 40) + "] ";
    return description;
}

TEST(hostile_inf, opens_or_fails_with_its_code_and_gives_exact_texts_and_version_text)
{
    temp_folder folder;
    const std::vector<inf_case> &cases = inf_cases();
    for (size_t i = 0; i < cases.size(); i++) {
        const inf_case &row = cases[i];
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << row.defect);
        std::string path = folder.path() + row.defect + ".inf";
        folder.write(row.defect + ".inf", row.bytes);
        SetLastError(0);
        HINF inf = SetupOpenInfFileA(path.c_str(), NULL, INF_STYLE_WIN4, NULL);
        if (row.error != 0) {
            EXPECT_EQ(INVALID_HANDLE_VALUE, inf);
            EXPECT_EQ(row.error, GetLastError()) << std::hex << GetLastError();
        } else {
            EXPECT_NE(INVALID_HANDLE_VALUE, inf) << "error " << std::hex << GetLastError();
        }
        if (inf != INVALID_HANDLE_VALUE) {
            std::vector<std::string> texts = section_texts(inf, "Test");
            EXPECT_TRUE(row.test_texts == texts) << "expected " << described(row.test_texts) << "\ngot "
                                                 << described(texts);
            SetupCloseInfFile(inf);
        }
        // The check's buffer and bytes past it, which nothing may write.
        std::vector<char> buffer(8192 + 16, '#');
        int length = inf_version_text(path.c_str(), buffer.data(), 8192);
        EXPECT_EQ(row.version_text, std::string(buffer.data(), (size_t)std::max(length, 0)));
        EXPECT_EQ(std::string(16, '#'), std::string(buffer.data() + 8192, 16));
    }
}

// What a store directory holds, without reading anything but regular files.
std::map<std::string, std::string> store_entries(const std::string &store)
{
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry &entry : fs::directory_iterator(fs::path(store))) {
        std::string name = entry.path().filename().string();
        if (entry.is_symlink())
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[name] = "(folder)";
        else if (entry.is_fifo())
            entries[name] = "(fifo)";
        else
            entries[name] = file_bytes(entry.path().string());
    }
    return entries;
}

// The names whose entries differ, for messages: the files themselves are megabytes long.
std::string differing(const std::map<std::string, std::string> &a, const std::map<std::string, std::string> &b)
{
    std::string names;
    for (const auto &entry : a)
        if (b.count(entry.first) == 0 || b.at(entry.first) != entry.second)
            names += entry.first + " ";
    for (const auto &entry : b)
        if (a.count(entry.first) == 0)
            names += entry.first + " ";
    return names;
}

// The store's listing through the size query and the listing call.
std::vector<std::string> listing()
{
    DWORD size = 0;
    if (!SetupGetInfFileListA(NULL, INF_STYLE_WIN4, NULL, 0, &size))
        return {"(size query failed)"};
    std::string list(size, 'x');
    if (!SetupGetInfFileListA(NULL, INF_STYLE_WIN4, &list[0], size, NULL))
        return {"(listing failed)"};
    std::vector<std::string> names;
    for (size_t at = 0; at < list.size() && list[at] != '\0'; at += names.back().size() + 1)
        names.push_back(list.c_str() + at);
    return names;
}

std::string oem_name(size_t number)
{
    return "oem" + std::to_string(number) + ".inf";
}

const std::string zorbel = payload_entry("zorbel_serial.inf");
const std::string second = payload_entry("second.inf");
// As long as a file name may be.
const std::string longest_name = std::string(251, 'n') + ".inf";

// The store holds every hostile case as oem0.inf, oem1.inf, ..., then under the next three oem
// names a folder with the real INF inside, a FIFO and a link to nothing; and the second INF with
// another DriverVer under a name of odd bytes.
class hostile_store : public testing::Test {
protected:
    temp_folder temp, store;
    std::vector<std::string> opening;  // the names of the store's files that open
    size_t first_free;

    void SetUp() override
    {
        reset_staged_infs();
        use_temp_dir(temp.path());
        use_setup_store(store.path());
        ASSERT_EQ(2, stage_driver_infs());
        const std::vector<inf_case> &cases = inf_cases();
        for (size_t i = 0; i < cases.size(); i++) {
            store.write(oem_name(i), cases[i].bytes);
            if (cases[i].error == 0)
                opening.push_back(oem_name(i));
        }
        store.write(oem_name(cases.size()) + "/inside.inf", zorbel);
        ASSERT_EQ(0, mkfifo((store.path() + oem_name(cases.size() + 1)).c_str(), 0644));
        ASSERT_EQ(0, symlink("nowhere.inf", (store.path() + oem_name(cases.size() + 2)).c_str()));
        first_free = cases.size() + 3;
        std::string odd_name = "with spaces, %Maker% and \xFF.inf", other = second;
        other.replace(other.find("2.0.0.0"), 7, "2.0.0.1");
        store.write(odd_name, other);
        opening.push_back(odd_name);
    }
    void TearDown() override
    {
        reset_staged_infs();
        use_first_temp_dir();
    }
};

TEST_F(hostile_store, lists_what_opens_and_the_check_finds_the_real_inf_only)
{
    store.write(longest_name, zorbel);
    std::vector<std::string> expected = opening;
    expected.push_back(longest_name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, listing());
    EXPECT_EQ(1, count_missing_infs());
    EXPECT_EQ(1, staged_inf_installed[0]);
    EXPECT_EQ(0, staged_inf_installed[1]);

    ASSERT_TRUE(fs::remove(fs::path(store.path() + longest_name)));
    EXPECT_EQ(2, count_missing_infs());
    EXPECT_EQ(0, staged_inf_installed[0]);
}

// What the listing read is what the open gives: the same texts as a file read at its open.
TEST_F(hostile_store, opens_each_listed_inf_as_the_file_read_at_the_open)
{
    wait_until_settled(store.path() + "with spaces, %Maker% and \xFF.inf");
    std::vector<std::string> expected = opening;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(expected, listing());
    const std::vector<inf_case> &cases = inf_cases();
    for (size_t i = 0; i < cases.size(); i++) {
        const inf_case &row = cases[i];
        if (row.error != 0)
            continue;
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << row.defect);
        HINF inf = SetupOpenInfFileA(oem_name(i).c_str(), NULL, INF_STYLE_WIN4, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, inf) << "error " << std::hex << GetLastError();
        std::vector<std::string> texts = section_texts(inf, "Test");
        EXPECT_TRUE(row.test_texts == texts) << "expected " << described(row.test_texts) << "\ngot "
                                             << described(texts);
        EXPECT_EQ(row.version_text, version_text_of(section_texts(inf, "Version")));
        SetupCloseInfFile(inf);
    }
}

TEST_F(hostile_store, installs_under_the_first_free_names_and_leaves_every_other_entry_as_it_was)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: installing INFs takes administrator rights";
    std::map<std::string, std::string> expected = store_entries(store.path());
    ASSERT_EQ(2, count_missing_infs());
    ASSERT_EQ(0, install_missing_infs()) << error_text;
    expected[oem_name(first_free)] = zorbel;
    expected[oem_name(first_free + 1)] = second;
    std::map<std::string, std::string> after = store_entries(store.path());
    EXPECT_TRUE(expected == after) << "differing: " << differing(expected, after);
    EXPECT_EQ(0, count_missing_infs());
}

// inf_is_installed of path in a child that runs as the user nobody: its answer, else -1 or 3.
int installed_for_nobody(const char *path)
{
    return exit_status_as_nobody([&] { return inf_is_installed(path); });
}

TEST_F(hostile_store, passes_over_an_inf_that_the_user_cannot_read)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, for a child that drops to a user who cannot read the file";
    temp_folder plain_store;
    use_setup_store(plain_store.path());
    plain_store.write("oem0.inf", zorbel);
    ASSERT_EQ(0, chmod((plain_store.path() + "oem0.inf").c_str(), 0));
    EXPECT_EQ(0, installed_for_nobody(staged_inf_path[0]));
    plain_store.write("oem1.inf", zorbel);
    EXPECT_EQ(1, installed_for_nobody(staged_inf_path[0]));
}

TEST_F(hostile_store, whose_path_the_system_refuses_holds_nothing_and_takes_nothing)
{
    use_setup_store(store.path() + std::string(300, 's') + "/");
    DWORD size = 0;
    EXPECT_FALSE(SetupGetInfFileListA(NULL, INF_STYLE_WIN4, NULL, 0, &size));
    EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
    EXPECT_EQ(2, count_missing_infs());
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: installing INFs takes administrator rights";
    EXPECT_EQ(-1, install_missing_infs());
    EXPECT_NE(nullptr, strstr(error_text, "\nWindows error: 00000003 = ")) << error_text;
    EXPECT_EQ(0, staged_inf_installed[0]);
}

}
