// The install record's reader and writer: each kind of line that runs write, read back as the
// same value and written as the same line, and each defect that would let a record written by
// someone else lead a run out of the Arduino folder, refused with the line that has it.
#include <gtest/gtest.h>
#include <string>

#include "install/install.h"
#include "install/install_record.h"
#include "tests/support/temp_folder.h"

bool library_selected(const char *)
{
    return false;
}

// record_text puts this in front of what it writes, while parse_record takes only the lines that
// follow it.
static const std::string heading = "vantorix record 1\n";

// A short account of what the reader made of a record, one item per line.
static std::string described(const install_record &record)
{
    std::string text;
    for (const std::string &tag : record.tags)
        text += "tag[" + tag + "]";
    for (const std::string &directory : record.directories)
        text += "directory[" + directory + "]";
    for (const recorded_file &file : record.files)
        text += "file[" + file.form + "|" + file.path + "]";
    // restored is tested before link, so an original with both flags shows as restored. The mode
    // is printed for a link too, which is why a link line, having none, reads back as "link[0|".
    for (const recorded_original &original : record.originals)
        text += std::string(original.restored ? "restored[" : original.link ? "link[" : "original[") + original.mode + "|" +
                original.path + "]";
    for (const std::string &path : record.copying)
        text += "copying[" + path + "]";
    for (const std::string &line : record.other_lines)
        text += "other[" + line + "]";
    return text;
}

TEST(record_reader, reads_each_kind_of_line_into_its_fields_and_writes_it_back_as_it_was)
{
    struct Case {
        const char *line, *read;
    };
    // The numbers and modes stay text, so "0644" is written back with its leading zero. The path
    // is the rest of the line: "file 0 4294967295 a name with spaces.txt" gives the form "0
    // 4294967295" and keeps the spaces in the path.
    const Case cases[] = {
        {"tag .k3Qz", "tag[.k3Qz]"},
        {"directory hardware/tools/zorbel/", "directory[hardware/tools/zorbel/]"},
        {"file 25 1234 lib/keywords.txt", "file[25 1234|lib/keywords.txt]"},
        {"file 0 4294967295 a name with spaces.txt", "file[0 4294967295|a name with spaces.txt]"},
        {"original 644 lib/pde.jar", "original[644|lib/pde.jar]"},
        {"original 0644 hardware/arduino/cores/arduino/wiring.c",
         "original[0644|hardware/arduino/cores/arduino/wiring.c]"},
        {"restored 755 lib/keywords.txt", "restored[755|lib/keywords.txt]"},
        {"copying lib/pde.jar", "copying[lib/pde.jar]"},
        {"link lib/keywords.txt", "link[0|lib/keywords.txt]"},
        // Kinds a later program may add are kept as they stand, and nothing acts on them.
        {"kept 25 1234 ../anywhere", "other[kept 25 1234 ../anywhere]"},
        {"", "other[]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        install_record record;
        // Starts at -1 so that the 0 expected below must have been set by parse_record.
        int bad_line = -1;
        ASSERT_EQ(0, parse_record(std::string(c.line) + "\n", record, bad_line));
        EXPECT_EQ(0, bad_line);
        EXPECT_EQ(c.read, described(record));
        EXPECT_EQ(heading + c.line + "\n", record_text(record));
    }
}

TEST(record_reader, refuses_a_record_with_a_damaged_line_and_names_that_line)
{
    struct Case {
        const char *defect, *line;
    };
    // The path rules hold at every level, not just the first: "lib/../../outside/victim" starts
    // harmlessly and is still refused. A known kind with a bad value is an error, unlike the
    // unknown kind "kept" above, which may hold "../anywhere".
    const Case cases[] = {
        {"parent level", "original 644 ../outside/victim"},
        {"parent level inside", "original 644 lib/../../outside/victim"},
        {"absolute path", "original 644 /etc/hostname"},
        {"drive", "original 644 C:/Windows/win.ini"},
        {"backslashes", "original 644 lib\\..\\..\\outside\\victim"},
        {"current level", "restored 644 ./lib/keywords.txt"},
        {"empty level", "original 4755 lib//keywords.txt"},
        {"mode not octal", "original rw lib/keywords.txt"},
        {"a link's parent level", "link lib/../../outside/victim"},
        {"a link's directory form", "link lib/"},
        {"mode with an 8", "original 648 lib/keywords.txt"},
        {"original without a path", "original 644"},
        {"directory for a file", "original 644 lib/"},
        {"control character", "copying lib/key\twords.txt"},
        {"file leading out", "file 25 1234 ../outside/victim"},
        {"file without its cksum", "file 25 lib/keywords.txt"},
        {"file size not decimal", "file 2a 1234 lib/keywords.txt"},
        {"directory leading out", "directory ../outside/"},
        {"directory without its slash", "directory lib"},
        {"copying leading out", "copying ../outside/victim"},
        {"tag with a path", "tag /../../outside/victim"},
        {"tag too short", "tag .ab"},
        {"tag without its dot", "tag k3Qzx"},
        {"tag of other characters", "tag .k3/z"},
        {"kind without a value", "file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.defect);
        install_record record;
        int bad_line = 0;
        // The defect stands between two sound lines. The tag has been passed by the time the
        // defect is met, so the empty description below shows that a refusal gives up the whole
        // record and not just the rest of it.
        EXPECT_EQ(-1, parse_record(std::string("tag .k3Qz\n") + c.line + "\ndirectory lib/zorbel/\n", record, bad_line));
        // The heading is line 1, the sound tag line 2.
        EXPECT_EQ(3, bad_line);
        EXPECT_EQ("", described(record));
    }
}

TEST(record_reader, reads_the_record_file_only_under_its_heading)
{
    temp_folder folder;
    install_record record;
    // The old tag must be gone after the read, which shows that a missing file empties the record
    // instead of leaving it as it was.
    record.tags.push_back(".old1");
    ASSERT_EQ(0, read_record(folder.path().c_str(), record));
    EXPECT_EQ("", described(record)) << "no record is an empty one";

    folder.make_dir("vantorix-record");
    record.tags = {".k3Qz"};
    record.files.push_back({"25 1234", "lib/keywords.txt"});
    ASSERT_EQ(0, write_record(folder.path().c_str(), record)) << error_text;
    install_record read;
    ASSERT_EQ(0, read_record(folder.path().c_str(), read));
    EXPECT_EQ(described(record), described(read));

    // A damaged record is named as damaged, at its line, with what to do.
    struct Case {
        const char *text;
        int line;
    };
    const Case damaged[] = {
        {"vantorix record 2\ntag .k3Qz\n", 1},
        {"tag .k3Qz\n", 1},
        {"vantorix record 1\ntag ..\n", 2},
        {"vantorix record 1\ntag .k3Qz\nfile 25 lib/keywords.txt\n", 3},
    };
    // On the first pass read still holds the record read back above, so its empty description
    // afterwards shows that a refused read clears it.
    for (const Case &c : damaged) {
        SCOPED_TRACE(c.text);
        folder.write("vantorix-record/record.txt", c.text);
        // Emptied so that a message from an earlier call cannot pass for this one's.
        error_text[0] = '\0';
        EXPECT_EQ(-1, read_record(folder.path().c_str(), read));
        EXPECT_EQ("The add-on's record \"vantorix-record/record.txt\" is damaged at line " + std::to_string(c.line) +
                      ". Put it back from a backup; or remove that file alone (the folder keeps the copies of the "
                      "files the add-on replaced) and run the uninstall, which then removes the add-on without its "
                      "record.",
                  std::string(error_text));
        EXPECT_EQ("", described(read));
    }
}
