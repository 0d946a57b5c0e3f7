// Reading INF files as the driver does: lines and their texts, the files that do not open, and
// the version text. On Linux this is our layer's reader; under Wine the platform's, held to the
// same tables.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/setup_api.h"
#include "tests/support/driver_state.h"
#include "tests/support/temp_folder.h"

namespace {

// The setup services read only files: each test writes the fixtures it opens.
class inf_files : public testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this member is constructed anew
    // every time and a file that one test writes is not carried into the next through it.
    temp_folder folder;

    // Takes the fixture's bytes from the payload, writes them under the fixture's own name and
    // returns the path in the form the setup calls are given. Writing the same fixture again, as
    // tables with several rows for one file do, reuses that name, so callers close the handle of
    // one row before the next.
    std::string write(const char *fixture)
    {
        std::string bytes = payload_entry(fixture);
        // EXPECT, as ASSERT cannot be used in a function that returns a value: a fixture absent
        // from the payload is reported here and the test still goes on with an empty file.
        EXPECT_FALSE(bytes.empty()) << fixture << " is not in the test's payload";
        folder.write(fixture, bytes);
        return native_path(folder.path() + fixture);
    }
};

// The texts of a section's lines in file order, from its first line with that key when key is not null.
std::vector<std::string> line_texts(HINF inf, const char *section, const char *key)
{
    // Stays empty when the section or the key is not found, which is what the NoSuchSection row
    // expects.
    std::vector<std::string> texts;
    INFCONTEXT line;
    if (!SetupFindFirstLineA(inf, section, key, &line))
        return texts;
    // A text of 8192 bytes or more with its NUL left out of the count does not fit here and shows
    // up as "(no text)" instead of being cut short.
    char text[8192];
    // The key only picks the starting line: the step to the next line takes whatever follows in
    // the section. The row for "TheKey" gives one text because "keyed" is also the last text of
    // the whole [Test] listing.
    do {
        if (SetupGetLineTextA(&line, inf, section, key, text, sizeof text, NULL))
            texts.push_back(text);
        else
            texts.push_back("(no text)");
    } while (SetupFindNextLine(&line, &line));
    return texts;
}

// One walk through a section: where it starts and the exact texts expected from there to the
// section's end. A null key starts at the first line.
struct line_case {
    const char *fixture;
    const char *section;
    const char *key;
    std::vector<std::string> texts;
};

// Several fixtures come back under another section or key, so that a failure tells a wrong lookup
// from a wrong parse. A name without a string, such as %NotThere%, is expected back with its
// percent signs.
const line_case line_cases[] = {
    {"comments.inf", "Test", NULL, {"value", "a;b", ""}},
    {"comments.inf", "Version", NULL, {"$Windows NT$"}},
    {"quotes.inf", "Test", NULL, {"  inside  ", "a,b,c", "say \"hi\"", "x=y"}},
    {"continuation.inf", "Test", NULL, {"a,b,c", "onetwo", "qr", "not \\,joined", "z"}},
    {"strings.inf", "Test", NULL,
     {"Zorbel Boards", "preZorbel Boardspost", "Zorbel Boards", "100%", "made by Zorbel Boards", "%NotThere%", "keyed"}},
    {"strings.inf", "Version", NULL, {"$Windows NT$", "Zorbel Boards"}},
    {"strings.inf", "Test", "TheKey", {"keyed"}},
    {"key_less_lines.inf", "Test", NULL,
     {"a,b,c", "HKR,,EnumPropPages32,,msports.dll,SerialPortPropPageProvider", "single"}},
    {"section_names_in_any_case.inf", "Test", NULL, {"one", "two"}},
    {"section_names_in_any_case.inf", "VERSION", NULL, {"$WINDOWS NT$"}},
    {"chicago_signature.inf", "Version", NULL, {"$CHICAGO$", "Ports"}},
    {"zorbel_serial.inf", "DeviceList", NULL, {"DriverInstall,USB\\Class_02&SubClass_02&Prot_01"}},
    {"zorbel_serial.inf", "Version", NULL,
     {"$Windows NT$", "Ports", "{4D36E978-E325-11CE-BFC1-08002BE10318}", "Zorbel Boards", "01/01/2008,1.0.0.0"}},
    {"zorbel_serial.inf", "Manufacturer", NULL, {"DeviceList,NTamd64"}},
    {"zorbel_serial.inf", "DriverInstall.AddReg", NULL, {"HKR,,EnumPropPages32,,msports.dll,SerialPortPropPageProvider"}},
    {"zorbel_serial.inf", "DriverInstall.Services", "AddService", {"usbser,0x00000002,LowerFilter_Service_Inst"}},
    {"zorbel_serial.inf", "NoSuchSection", NULL, {}},
};

TEST_F(inf_files, give_each_line_its_fields_after_the_key_joined_with_commas)
{
    for (size_t i = 0; i < sizeof line_cases / sizeof line_cases[0]; i++) {
        const line_case &row = line_cases[i];
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << row.fixture << " [" << row.section << "]");
        HINF inf = SetupOpenInfFileA(write(row.fixture).c_str(), NULL, INF_STYLE_WIN4, NULL);
        // ASSERT, since the reads below need an open handle.
        ASSERT_NE(INVALID_HANDLE_VALUE, inf) << "error " << std::hex << GetLastError();
        EXPECT_EQ(row.texts, line_texts(inf, row.section, row.key));
        SetupCloseInfFile(inf);
    }
}

struct open_case {
    const char *fixture;
    DWORD error;
};

// Two kinds of refusal: the first three rows fail on the signature, the last two on the form of
// the section lines.
const open_case open_failures[] = {
    {"missing_version.inf", ERROR_WRONG_INF_STYLE},
    {"wrong_signature.inf", ERROR_WRONG_INF_STYLE},
    {"no_signature_line.inf", ERROR_WRONG_INF_STYLE},
    {"text_before_first_section.inf", ERROR_EXPECTED_SECTION_NAME},
    {"unclosed_section_name.inf", ERROR_BAD_SECTION_NAME_LINE},
};

TEST_F(inf_files, without_a_known_signature_or_well_formed_sections_do_not_open)
{
    for (const open_case &row : open_failures) {
        SCOPED_TRACE(row.fixture);
        // Cleared for each row, since neighbouring rows expect the same code and one left over
        // from the row before would pass for this one's.
        SetLastError(0);
        HINF inf = SetupOpenInfFileA(write(row.fixture).c_str(), NULL, INF_STYLE_WIN4, NULL);
        // EXPECT, so that the error code is still compared and a handle that did open is still
        // closed below.
        EXPECT_EQ(INVALID_HANDLE_VALUE, inf);
        EXPECT_EQ(row.error, GetLastError());
        if (inf != INVALID_HANDLE_VALUE)
            SetupCloseInfFile(inf);
    }
    SetLastError(0);
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              SetupOpenInfFileA(native_path(folder.path() + "not_written.inf").c_str(), NULL, INF_STYLE_WIN4, NULL));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
}

TEST_F(inf_files, refuse_a_text_that_does_not_fit_and_write_none_of_it)
{
    HINF inf = SetupOpenInfFileA(write("zorbel_serial.inf").c_str(), NULL, INF_STYLE_WIN4, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, inf);
    INFCONTEXT line;
    ASSERT_TRUE(SetupFindFirstLineA(inf, "DeviceList", NULL, &line));
    const std::string expected = "DriverInstall,USB\\Class_02&SubClass_02&Prot_01";
    DWORD required = 0;
    // With no buffer and size 0 the call succeeds and only reports the room needed, NUL included:
    // 46 characters make 47.
    EXPECT_TRUE(SetupGetLineTextA(&line, inf, NULL, NULL, NULL, 0, &required));
    EXPECT_EQ(expected.size() + 1, required);

    char text[64];
    // Filled with non-zero bytes so that the comparison below holds only if the call writes the
    // NUL itself.
    memset(text, 'x', sizeof text);
    EXPECT_TRUE(SetupGetLineTextA(&line, inf, NULL, NULL, text, (DWORD)expected.size() + 1, NULL));
    EXPECT_EQ(expected, text);
    // One byte less, 46, holds the characters but not their NUL, and that is already a failure.
    EXPECT_FALSE(SetupGetLineTextA(&line, inf, NULL, NULL, text, (DWORD)expected.size(), NULL));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    SetupCloseInfFile(inf);
}

struct version_case {
    const char *fixture;
    int size;
    const char *text;
};

// The five [Version] texts run together without separators: 12 + 5 + 38 + 13 + 18 = 86 characters,
// so sizeof is 87 with the NUL.
const char payload_version_text[] =
    "$Windows NT$Ports{4D36E978-E325-11CE-BFC1-08002BE10318}Zorbel Boards01/01/2008,1.0.0.0";

// Sizes count the NUL. At 86 the last text needs 68 + 18 + 1 = 87 and drops out. At 13 the
// signature just fits with 12 + 1; at 12 it does not, so "Ports" comes first, and "Zorbel Boards"
// would then need 5 + 13 + 1 = 19.
const version_case version_cases[] = {
    {"zorbel_serial.inf", 8192, payload_version_text},
    {"zorbel_serial.inf", (int)sizeof payload_version_text, payload_version_text},
    // Each line that does not fit in the room left is left out; later ones still go in.
    {"zorbel_serial.inf", (int)sizeof payload_version_text - 1, "$Windows NT$Ports{4D36E978-E325-11CE-BFC1-08002BE10318}Zorbel Boards"},
    {"zorbel_serial.inf", 13, "$Windows NT$"},
    {"zorbel_serial.inf", 12, "Ports"},
    {"long_line_left_out.inf", 40, "$Windows NT$ok"},
    {"long_line_left_out.inf", 8192,
     "$Windows NT$This line is longer than the room that the short buffers of the tests leave for it.ok"},
    {"strings.inf", 8192, "$Windows NT$Zorbel Boards"},
    {"missing_version.inf", 8192, ""},
    {"wrong_signature.inf", 8192, ""},
    {"zorbel_serial.inf", 1, ""},
    {"zorbel_serial.inf", 0, ""},
};

TEST_F(inf_files, give_the_version_text_that_fits_and_write_nothing_past_the_buffer)
{
    for (size_t i = 0; i < sizeof version_cases / sizeof version_cases[0]; i++) {
        const version_case &row = version_cases[i];
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << row.fixture << " in " << row.size << " bytes");
        // The 16 extra bytes stand right behind the size that the call is told, so a write past it
        // changes an 'x'. For size 0 they are the whole buffer.
        std::vector<char> buffer((size_t)row.size + 16, 'x');
        int length = inf_version_text(write(row.fixture).c_str(), buffer.data(), row.size);
        EXPECT_EQ((int)strlen(row.text), length);
        // With size 0 there is no room even for a NUL, so the buffer holds no string to compare.
        if (row.size > 0) {
            EXPECT_EQ(std::string(row.text), std::string(buffer.data()));
        }
        EXPECT_EQ(std::string(16, 'x'), std::string(buffer.data() + row.size, 16));
    }
    // Starts with text in it to show that a file that does not open still leaves an empty string,
    // not the caller's old contents.
    char buffer[64] = "unchanged";
    EXPECT_EQ(0, inf_version_text(native_path(folder.path() + "not_written.inf").c_str(), buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);
}

}
