// Debian's Arduino 1.8.19 (/usr/share/arduino, only ever read) and writable copies of it.
#include <filesystem>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <zip.h>

#include "recognize/recognize.h"
#include "tests/support/temp_folder.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

// The closing slash matters: the start folder is compared with this text character by character.
static const char debian_folder[] = "/usr/share/arduino/";

// Gives each test its own writable copy of the package, so that a test may change files without
// touching the installed ones or another test's copy.
class debian_arduino : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a fatal failure in SetUp keeps the test's body from running, so the tests can
        // rely on copy being filled.
        if (!fs::is_directory(debian_folder))
            GTEST_SKIP() << "no " << debian_folder << ": scripts/install-deps installs the arduino package";
        copy = scratch.path() + "arduino/";
        // The single quotes let the source and scratch paths hold spaces, though not a single
        // quote.
        std::string command = "'" VANTORIX_SOURCE_DIR "/scripts/copy-arduino' " + std::string(debian_folder) + " '" + copy + "'";
        ASSERT_EQ(0, system(command.c_str())) << command;
    }

    temp_folder scratch;
    std::string copy;
};

// Replaces a jar member by its own bytes with the one at offset changed.
static void change_member_byte(const std::string &jar, const char *member, size_t offset)
{
    int error;
    zip_t *archive = zip_open(jar.c_str(), 0, &error);
    ASSERT_NE(nullptr, archive);
    zip_int64_t index = zip_name_locate(archive, member, 0);
    zip_stat_t stat;
    // zip_name_locate gives -1 for a member that is not there, which must be caught before the
    // cast to unsigned below.
    ASSERT_GE(index, 0);
    ASSERT_EQ(0, zip_stat_index(archive, (zip_uint64_t)index, 0, &stat));
    std::string bytes(stat.size, '\0');
    zip_file_t *file = zip_fopen_index(archive, (zip_uint64_t)index, 0);
    ASSERT_NE(nullptr, file);
    ASSERT_EQ((zip_int64_t)stat.size, zip_fread(file, &bytes[0], stat.size));
    zip_fclose(file);
    // Flipping the lowest bit changes the byte whatever its value was and leaves the length alone.
    // The offset must lie inside the member.
    bytes[offset] ^= 0x01;
    // The last argument, 0, leaves the buffer with the caller, and libzip reads it only when
    // zip_close writes the jar, so bytes has to live until then.
    zip_source_t *source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    ASSERT_NE(nullptr, source);
    ASSERT_EQ(0, zip_file_replace(archive, (zip_uint64_t)index, source, 0));
    ASSERT_EQ(0, zip_close(archive));
}

TEST_F(debian_arduino, the_package_s_folder_and_a_copy_are_1_8_19)
{
    EXPECT_EQ(1, detect_version(debian_folder));
    EXPECT_STREQ("1.8.19", version_prefix);
    EXPECT_EQ(1, detect_version(copy.c_str()));
    EXPECT_STREQ("1.8.19", version_prefix);
    EXPECT_EQ(6, version_prefix_len);
}

// With the size unchanged, only the member's checksum can give the change away.
TEST_F(debian_arduino, one_byte_changed_in_a_class_file_of_the_same_size_is_not)
{
    struct Case {
        const char *member;
        size_t offset;
    };
    // One change lies near the start and one far into its member, so a sum over the first part
    // alone would miss the second.
    const Case cases[] = {{"processing/app/Base.class", 1000}, {"processing/app/Editor.class", 64096}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.member);
        temp_folder other;
        std::string changed = other.path() + "arduino/";
        // The "/." after the copy's name copies its contents, not the folder itself, into the new
        // folder, and -a keeps symlinks and modes. Each case starts from the unchanged copy, so
        // the changes do not add up.
        std::string command = "cp -a '" + copy + ".' '" + changed + "'";
        ASSERT_EQ(0, system(command.c_str()));
        change_member_byte(changed + "lib/pde.jar", c.member, c.offset);
        EXPECT_EQ(0, detect_version(changed.c_str()));
        EXPECT_STREQ("", version_prefix);
    }
}

// Writing below a location of the copy must stay in the copy: no symlink on the way.
TEST_F(debian_arduino, every_location_of_the_copy_lies_inside_it)
{
    static const char *const keys[] = {"TOOL_SUBDIR",     "LIBRARY_SUBDIR", "CORES_SUBDIR",    "KEYWORDS_SUBDIR",
                                       "EXAMPLES_SUBDIR", "BOARDS_SUBDIR",  "ARDUINO_JAR_FILE"};
    ASSERT_EQ(1, detect_version(copy.c_str()));
    for (const char *key : keys) {
        const char *value = location_value(key);
        ASSERT_NE(nullptr, value) << key;
        SCOPED_TRACE(testing::Message() << key << " " << value);
        std::string path = copy;
        for (const char *c = value; *c; c++) {
            // At a slash, path holds the folder up to there without the slash, as with one the
            // check would follow a link instead of seeing it. For a/b.txt the loop tests a, and
            // the check after the loop tests a/b.txt.
            if (*c == '/') {
                EXPECT_FALSE(fs::is_symlink(fs::path(path))) << path;
            }
            path += *c;
        }
        EXPECT_FALSE(fs::is_symlink(fs::path(path))) << path;
    }
    EXPECT_TRUE(fs::is_regular_file(copy + location_value("ARDUINO_JAR_FILE")));
    EXPECT_TRUE(fs::is_regular_file(copy + location_value("KEYWORDS_SUBDIR") + "keywords.txt"));
    EXPECT_TRUE(fs::is_directory(copy + location_value("EXAMPLES_SUBDIR")));
}

// The folder page looks at the package's folder last: a release unpacked in the home folder,
// which the user can write into, comes first.
TEST_F(debian_arduino, the_folder_page_starts_in_the_package_s_folder_or_a_release_of_the_user_s)
{
    struct Case {
        const char *name;
        bool copy_in_home;
        // A full path, or one relative to the home folder when copy_in_home is set, since that
        // folder is made only as the case runs.
        std::string start;
    };
    const Case cases[] = {
        {"only the package", false, debian_folder},
        {"a copy in the home folder", true, "arduino-1.8.19/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        temp_folder home;
        home.make_dir("Documents");
        setenv("HOME", home.path().c_str(), 1);
        // Programs fall back to .config below HOME when this is unset, so a value from the
        // tester's own session cannot lead outside the new home.
        unsetenv("XDG_CONFIG_HOME");
        std::string start = c.start;
        if (c.copy_in_home) {
            start = home.path() + c.start;
            // Without copy_symlinks, a recursive copy would follow the links and copy what they
            // point at.
            fs::copy(copy, start, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        }
        choose_start_folder();
        EXPECT_EQ(start, browser_dir);
        EXPECT_EQ(start, arduino_dir);
    }
}
