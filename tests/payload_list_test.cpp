// The generator's list reader: what it accepts, and the exact line and message for what it refuses.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/payload_list.h"

// Writes small lists and source files into a fresh temporary folder for each test and holds the
// list reader's entries, errors and warnings against exact text. Error cases go through errors_of,
// which writes a list and reads it back; warning cases first need a list that reads without
// errors, because payload_warnings works on the entries. Two tests run the generator as a child
// process and check its exit status, its stderr and whether payload_tables.cpp appears. The lists
// name a.txt and b.bin, which SetUp creates, as their sources.
class payload_list : public testing::Test {
protected:
    std::string folder;

    void SetUp() override
    {
        // mkdtemp fills in the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/vantorix_list_XXXXXX";
        folder = mkdtemp(pattern);
        write("a.txt", "alpha");
        // The explicit length of 3 matters: without it the string would end at its leading zero
        // byte and the file would be empty.
        write("b.bin", std::string("\0\1\2", 3));
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(0, system(command.c_str()));
    }
    void write(const std::string &name, const std::string &bytes)
    {
        FILE *file = fopen((folder + "/" + name).c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    std::string list_path() const
    {
        return folder + "/payload.list";
    }
    // Each call overwrites payload.list, so one test can try many lists in the same folder. The
    // entries are dropped; only the messages count here.
    std::vector<std::string> errors_of(const std::string &list_text)
    {
        write("payload.list", list_text);
        std::vector<std::string> errors;
        read_payload_list(list_path(), errors);
        return errors;
    }
};

// A complete version directory, for the cases that need one.
static const std::string version_0022 =
    "0022/WINDOWS/directory_criteria.txt\ta.txt\n"
    "0022/WINDOWS/locations.txt\ta.txt\n";

TEST_F(payload_list, reads_entries_in_order_and_skips_comments_and_blank_lines)
{
    write("payload.list", "# the demo\n\nfinal.png\ta.txt\n  \t \nlibraries/x y/$+.c\tb.bin\n" + version_0022 +
                              "0022/boards.txt\ta.txt");
    std::vector<std::string> errors;
    std::vector<payload_entry> entries = read_payload_list(list_path(), errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(5u, entries.size());
    EXPECT_EQ("final.png", entries[0].name);
    EXPECT_EQ(3, entries[0].line);
    EXPECT_EQ("libraries/x y/$+.c", entries[1].name);
    // Built from iterators, as the leading zero byte would end a C string at once.
    EXPECT_EQ(std::string("\0\1\2", 3), std::string(entries[1].bytes.begin(), entries[1].bytes.end()));
    EXPECT_EQ("0022/boards.txt", entries[4].name);
}

TEST_F(payload_list, names_the_line_of_each_fault)
{
    struct Case {
        const char *defect;
        std::string list;
        std::string message;  // after "<list>:"
    };
    // Each list holds one defect and must give one message, with no follow-up errors. With the
    // missing criteria.txt, the keywords and board list entries still belong to version 0022
    // although its recognition file could not be opened. The version name is what stands before
    // "/WINDOWS/", so "libraries/x" is refused for its slash, and 64 digits are one over the
    // limit. A name that merely starts with "directory_criteria.txt", such as the one ending in
    // ".orig", counts as a second recognition file.
    const Case cases[] = {
        {"missing source", "a\ta.txt\nb\tmissing.txt\n", "2: cannot open \"missing.txt\": No such file or directory"},
        {"missing source of a version", "0022/WINDOWS/directory_criteria.txt\tnone/criteria.txt\n"
                                        "0022/WINDOWS/locations.txt\ta.txt\n0022/keywords.txt\ta.txt\n0022/boards.txt\ta.txt\n",
         "1: cannot open \"none/criteria.txt\": No such file or directory"},
        {"no tab", "final.png a.txt\n", "1: expected \"<entry name><TAB><source file>\""},
        {"empty name", "\ta.txt\n", "1: the entry name is empty"},
        {"no source", "final.png\t\n", "1: no source file for \"final.png\""},
        {"duplicate", "x\ta.txt\n# between\nx\tb.bin\n", "3: the entry name \"x\" is already used on line 1"},
        {"not printable", "caf\xc3\xa9\ta.txt\n", "1: the entry name \"caf\xc3\xa9\" holds a character that is not printable ASCII"},
        {"control character", "a\rb\ta.txt\n", "1: the entry name \"a\rb\" holds a character that is not printable ASCII"},
        {"leading slash", "/etc/x\ta.txt\n", "1: the entry name \"/etc/x\" begins with \"/\""},
        {"backslash", "cores\\x\ta.txt\n", "1: the entry name \"cores\\x\" contains a backslash"},
        {"dot dot inside", "libraries/../x\ta.txt\n", "1: the entry name \"libraries/../x\" has a \"..\" component"},
        {"dot dot alone", "..\ta.txt\n", "1: the entry name \"..\" has a \"..\" component"},
        {"version not a digit", "beta/WINDOWS/directory_criteria.txt\ta.txt\nbeta/WINDOWS/locations.txt\ta.txt\n",
         "1: the version directory \"beta\" does not begin with a digit"},
        {"version with slash", "libraries/x/WINDOWS/directory_criteria.txt\ta.txt\n",
         "1: the version directory \"libraries/x\" contains \"/\""},
        {"version too long", std::string(64, '9') + "/WINDOWS/directory_criteria.txt\ta.txt\n",
         "1: the version directory \"" + std::string(64, '9') + "\" is longer than 63 characters"},
        {"second recognition file", version_0022 + "0022/WINDOWS/directory_criteria.txt.orig\ta.txt\n",
         "3: the version directory \"0022\" already has a recognition file, on line 1"},
        {"no location file", "0022/WINDOWS/directory_criteria.txt\ta.txt\n",
         "1: the version directory \"0022\" has no location file \"0022/WINDOWS/locations.txt\""},
        {"digit without version", version_0022 + "0023/keywords.txt\ta.txt\n",
         "3: \"0023/keywords.txt\" begins with a digit but belongs to no version directory"},
        {"board list not last", version_0022 + "0022/boards.txt\ta.txt\nfinal.png\ta.txt\n",
         "4: \"final.png\" follows the board list \"0022/boards.txt\"; the board lists must be the last entries"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.defect);
        std::vector<std::string> errors = errors_of(c.list);
        // Fatal, as errors[0] is read next. A second message would also fail here, which keeps one
        // mistake from being reported twice.
        ASSERT_EQ(1u, errors.size());
        EXPECT_EQ(list_path() + ":" + c.message, errors[0]);
    }
}

TEST_F(payload_list, accepts_names_that_only_look_like_faults)
{
    // "..a", "b.." and "..." contain two dots but none is a component that is exactly "..". The
    // keywords entry begins with a digit and passes because version_0022 has set up its directory.
    std::vector<std::string> errors = errors_of("..a/b..\ta.txt\nx/.../y\ta.txt\n" + version_0022 +
                                                "0022/keywords.txt\ta.txt\n");
    EXPECT_TRUE(errors.empty());
}

TEST_F(payload_list, refuses_a_list_without_entries)
{
    std::vector<std::string> errors = errors_of("# nothing yet\n\n");
    ASSERT_EQ(1u, errors.size());
    // The message is about the list as a whole, so no line number follows the path.
    EXPECT_EQ(list_path() + ": the list has no entries", errors[0]);
}

TEST_F(payload_list, generator_stops_with_the_message_and_writes_nothing)
{
    write("payload.list", "x\ta.txt\nx\ta.txt\n");
    // The generator takes the list and the output folder. Its stderr goes to a file in the same
    // temporary folder, to be read back below.
    std::string command = std::string(VANTORIX_BIN_DIR) + "/vantorix_payload_gen '" + list_path() + "' '" +
                          folder + "' 2>'" + folder + "/stderr'";
    int status = system(command.c_str());
    // system returns a wait status, not the exit code. WEXITSTATUS has a meaning only after a
    // normal exit, so this check comes first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(1, WEXITSTATUS(status));
    // The expected text comes from the reader itself, run on the same list, so this test ties the
    // generator's output to the reader's message without spelling it out again.
    std::vector<std::string> errors = errors_of("x\ta.txt\nx\ta.txt\n");
    FILE *file = fopen((folder + "/stderr").c_str(), "r");
    char line[512] = "";
    ASSERT_NE(nullptr, fgets(line, sizeof line, file));
    fclose(file);
    // fgets keeps the line's newline, hence the one added to the expected text.
    EXPECT_EQ(errors[0] + "\n", line);
    struct stat status_of;
    // A stat that fails shows that no tables file was left behind for a build to pick up.
    EXPECT_NE(0, stat((folder + "/payload_tables.cpp").c_str(), &status_of));
}

// A class file of the payload and a recognition line that names it, with its real pair or another.
static const std::string base_class = "processing/app/Base.class";
// A second member of the same jar, for versions that agree on one class and differ in, or know
// nothing of, another.
static const std::string editor_class = "processing/app/Editor.class";

TEST_F(payload_list, warns_of_recognition_files_that_would_fail_their_vendor)
{
    // a.txt is "alpha": 5 bytes, cksum 328085594.
    struct Case {
        const char *defect;
        std::string beta_criteria, gamma_criteria;  // of versions "1.0" and "2.0"
        bool carries_class;                         // "1.0/WINDOWS/processing/app/Base.class" from a.txt
        std::string warning;                        // after "<list>:", "" for none
    };
    // A line reads: jar, pair A as cksum and size, pair B as cksum and size, member. In "a true
    // clash" version 1.0 lists 1 2 and 3 4 while pair B of 2.0 is 3 2: cksum 3 comes from one pair
    // and size 2 from the other, and that still counts as accepted. A clash needs all lines of the
    // earlier version to accept the later one, so a single line that differs, or whose member the
    // later version does not list, is enough for silence. The repeated spaces in that case must
    // parse like single ones.
    const Case cases[] = {
        {"none", "zipcksum:lib/pde.jar 1 2 328085594 5 " + base_class + "\n",
         "zipcksum:lib/pde.jar 7 8 9 10 " + base_class, true, ""},
        {"no zipcksum line", "file:lib/pde.jar\n# zipcksum:lib/pde.jar 1 2 3 4 x\n",
         "zipcksum:lib/pde.jar 7 8 9 10 " + base_class, false,
         "1: warning: the recognition file of \"1.0\" has no \"zipcksum:\" line: any folder with its files and "
         "directories passes"},
        {"pair B not the class", "zipcksum:lib/pde.jar 1 2 328085594 6 " + base_class + "\n",
         "zipcksum:lib/pde.jar 7 8 9 10 " + base_class, true,
         "1: warning: the \"zipcksum:\" line of \"1.0\" for \"" + base_class +
             "\" has pair B cksum 328085594 and size 6, but the payload's class on line 3 has cksum 328085594 "
             "and size 5: the folder would no longer be recognised after an install"},
        {"a true clash", "zipcksum:lib/pde.jar 1 2 3 4 " + base_class + "\n",
         "zipcksum:lib/pde.jar  7 8  3   2 " + base_class, false,
         "4: warning: the \"zipcksum:\" lines of \"1.0\" (line 1) all accept the folders of \"2.0\": \"1.0\", tried "
         "first, would take them; add a \"zipcksum:\" line for a member of \"lib/pde.jar\" that differs between the "
         "two releases to \"1.0\" to tell them apart"},
        {"a clash that a member of the later one's tells apart", "zipcksum:lib/pde.jar 1 2 3 4 " + base_class + "\n",
         "zipcksum:lib/pde.jar 3 2 3 2 " + base_class + "\nzipcksum:lib/pde.jar 5 6 5 6 " + editor_class, false,
         "4: warning: the \"zipcksum:\" lines of \"1.0\" (line 1) all accept the folders of \"2.0\": \"1.0\", tried "
         "first, would take them; add a \"zipcksum:\" line for \"" + editor_class +
             "\" of \"lib/pde.jar\" to \"1.0\" to tell them apart"},
        {"the same class, another one differs",
         "zipcksum:lib/pde.jar 1 2 1 2 " + base_class + "\nzipcksum:lib/pde.jar 5 6 5 6 " + editor_class + "\n",
         "zipcksum:lib/pde.jar 9 9 9 9 " + base_class + "\nzipcksum:lib/pde.jar 5 6 5 6 " + editor_class, false, ""},
        {"the same class, the other unknown to the later one",
         "zipcksum:lib/pde.jar 1 2 1 2 " + base_class + "\nzipcksum:lib/pde.jar 5 6 5 6 " + editor_class + "\n",
         "zipcksum:lib/pde.jar 5 6 5 6 " + editor_class, false, ""},
        {"the later one's pair B alone accepted", "zipcksum:lib/pde.jar 1 2 1 2 " + base_class + "\n",
         "zipcksum:lib/pde.jar 9 9 1 2 " + base_class, false,
         "4: warning: the \"zipcksum:\" lines of \"1.0\" (line 1) all accept the folders of \"2.0\": \"1.0\", tried "
         "first, would take them; add a \"zipcksum:\" line for a member of \"lib/pde.jar\" that differs between the "
         "two releases to \"1.0\" to tell them apart"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.defect);
        write("beta.txt", c.beta_criteria);
        write("gamma.txt", c.gamma_criteria);
        write("payload.list", "1.0/WINDOWS/directory_criteria.txt\tbeta.txt\n1.0/WINDOWS/locations.txt\ta.txt\n" +
                                  std::string(c.carries_class ? "1.0/WINDOWS/" + base_class + "\ta.txt\n" : "# none\n") +
                                  "2.0/WINDOWS/directory_criteria.txt\tgamma.txt\n2.0/WINDOWS/locations.txt\ta.txt\n");
        std::vector<std::string> errors;
        std::vector<payload_entry> entries = read_payload_list(list_path(), errors);
        // Warnings are asked for only once the list has read cleanly, as they are worked out from
        // its entries.
        ASSERT_TRUE(errors.empty());
        std::vector<std::string> warnings = payload_warnings(list_path(), entries);
        if (c.warning.empty()) {
            // The streamed text is evaluated only when the check fails, and then warnings[0]
            // exists.
            EXPECT_TRUE(warnings.empty()) << warnings[0];
        } else {
            ASSERT_EQ(1u, warnings.size());
            EXPECT_EQ(list_path() + ":" + c.warning, warnings[0]);
        }
    }
}

TEST_F(payload_list, generator_builds_a_payload_it_warns_of)
{
    // The recognition file comes from a.txt, whose single word "alpha" is no "zipcksum:" line, so
    // the list is valid but earns a warning.
    write("payload.list", version_0022);
    std::string command = std::string(VANTORIX_BIN_DIR) + "/vantorix_payload_gen '" + list_path() + "' '" +
                          folder + "' 2>'" + folder + "/stderr'";
    // A warning must not change the exit status; with a nonzero one a build would stop, as it does
    // for an error.
    EXPECT_EQ(0, system(command.c_str()));
    FILE *file = fopen((folder + "/stderr").c_str(), "r");
    char line[512] = "";
    ASSERT_NE(nullptr, fgets(line, sizeof line, file));
    fclose(file);
    // The path, line number and "warning:" prefix are the ones payload_warnings gives, followed by
    // the newline that fgets keeps.
    EXPECT_EQ(list_path() + ":1: warning: the recognition file of \"0022\" has no \"zipcksum:\" line: any folder "
                            "with its files and directories passes\n",
              line);
    struct stat status_of;
    // Unlike after an error, the tables file must exist.
    EXPECT_EQ(0, stat((folder + "/payload_tables.cpp").c_str(), &status_of));
}
