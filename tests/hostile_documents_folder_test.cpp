// The documents folder from settings that no program of ours wrote: user-dirs.dirs with broken
// lines and odd bytes, HOME at its edges, values at the path buffer's size. The answer is a sane
// folder or none, and nothing is written past the buffer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/documents_folder.h"
#include "tests/support/temp_folder.h"

namespace {

std::string expanded(std::string text, const std::string &root)
{
    for (size_t at; (at = text.find("{root}")) != std::string::npos;)
        text.replace(at, 6, root);
    return text;
}

std::string with_nul(const char *before, const char *after)
{
    return before + std::string(1, '\0') + after;
}

void set_or_unset(const char *name, const char *value, const std::string &root)
{
    if (value == NULL)
        unsetenv(name);
    else
        setenv(name, expanded(value, root).c_str(), 1);
}

// The documents folder into a heap buffer of exactly its size, so that a write past it is an
// error of its own under AddressSanitizer; "(none)" when there is none.
std::string documents_folder_text()
{
    std::vector<char> buffer(PATH_SIZE, '#');
    if (documents_folder(buffer.data()) != 0)
        return "(none)";
    EXPECT_NE(nullptr, memchr(buffer.data(), '\0', buffer.size()));
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

struct folder_case {
    const char *defect;
    const char *home;         // null: HOME unset
    const char *config_home;  // null: XDG_CONFIG_HOME unset, the file below HOME
    std::string user_dirs;
    const char *expected;
};

const char *const unset = NULL;
const std::string papers = "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";

const folder_case folder_cases[] = {
    {"opening_quote_missing", "{root}home", unset, "XDG_DOCUMENTS_DIR=$HOME/Papers\"\n", "{root}home"},
    {"closing_quote_missing_then_a_valid_line", "{root}home", unset, "XDG_DOCUMENTS_DIR=\"$HOME/Open\n" + papers,
     "{root}home/Papers"},
    {"no_equals_sign", "{root}home", unset, "XDG_DOCUMENTS_DIR \"$HOME/Papers\"\n", "{root}home"},
    {"lines_without_equals_sign_then_a_valid_line", "{root}home", unset, "words only\n=\n\"\n$HOME\n" + papers,
     "{root}home/Papers"},
    {"home_in_braces", "{root}home", unset, "XDG_DOCUMENTS_DIR=\"${HOME}/Papers\"\n", "{root}home"},
    {"home_followed_by_letters", "{root}home", unset, "XDG_DOCUMENTS_DIR=\"$HOMEPapers\"\n", "{root}home"},
    {"home_in_the_middle", "{root}home", unset, "XDG_DOCUMENTS_DIR=\"/x/$HOME/Papers\"\n", "/x/$HOME/Papers"},
    {"home_and_two_slashes", "{root}home", unset, "XDG_DOCUMENTS_DIR=\"$HOME//Papers\"\n", "{root}home//Papers"},
    {"home_is_the_root", "/", "{root}config", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/"},
    {"home_is_the_root_written_twice", "//", "{root}config", papers, "/Papers"},
    {"home_empty", "", "{root}config", papers, "(none)"},
    {"home_unset", unset, "{root}config", papers, "(none)"},
    {"home_relative", "home", "{root}config", papers, "(none)"},
    {"non_ascii_bytes", "{root}home", unset, "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente \xC3\x9C\xFF\x80\"\n",
     "{root}home/Dokumente \xC3\x9C\xFF\x80"},
    {"cr_lf_line_ending", "{root}home", unset, "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\r\n", "{root}home/Papers"},
    {"nul_in_a_comment_before_the_line", "{root}home", unset, with_nul("# a", "b\n") + papers, "{root}home/Papers"},
    {"nul_in_the_value_then_a_valid_line", "{root}home", unset,
     with_nul("XDG_DOCUMENTS_DIR=\"$HOME/Pa", "pers\"\n") + "XDG_DOCUMENTS_DIR=\"$HOME/Second\"\n",
     "{root}home/Second"},
    {"line_of_a_megabyte_then_a_valid_line", "{root}home", unset, "# " + std::string(1 << 20, 'x') + "\n" + papers,
     "{root}home/Papers"},
    {"value_of_a_megabyte_without_line_ending", "{root}home", unset,
     papers + "XDG_DOCUMENTS_DIR=\"$HOME/" + std::string(1 << 20, 'x'), "{root}home/Papers"},
    {"backslash_at_the_end_of_the_file", "{root}home", unset, "XDG_DOCUMENTS_DIR=\"$HOME/Papers\\", "{root}home"},
};

TEST(hostile_documents_folder, is_a_sane_folder_or_none)
{
    for (size_t i = 0; i < sizeof folder_cases / sizeof folder_cases[0]; i++) {
        const folder_case &row = folder_cases[i];
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << row.defect);
        temp_folder root;
        set_or_unset("HOME", row.home, root.path());
        set_or_unset("XDG_CONFIG_HOME", row.config_home, root.path());
        root.write(row.config_home != NULL ? "config/user-dirs.dirs" : "home/.config/user-dirs.dirs", row.user_dirs);
        EXPECT_EQ(expanded(row.expected, root.path()), documents_folder_text());
    }
    unsetenv("XDG_CONFIG_HOME");
}

// A FIFO in the setting's place would wait for a writer for good; it and a directory are passed
// over as no setting.
TEST(hostile_documents_folder, a_setting_that_is_no_file_is_passed_over)
{
    const char *const kinds[] = {"fifo", "directory"};
    for (const char *kind : kinds) {
        SCOPED_TRACE(kind);
        temp_folder root;
        root.make_dir("home/Documents");
        root.make_dir("home/.config");
        std::string setting = root.path() + "home/.config/user-dirs.dirs";
        if (strcmp(kind, "fifo") == 0)
            ASSERT_EQ(0, mkfifo(setting.c_str(), 0600));
        else
            root.make_dir("home/.config/user-dirs.dirs");
        setenv("HOME", (root.path() + "home").c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(root.path() + "home/Documents", documents_folder_text());
    }
}

// The value for a path of length characters below the test's folder, every character after the
// folder written escaped.
std::string escaped_value(const std::string &root, size_t length, std::string &path)
{
    path = root + std::string(length - root.size(), 'd');
    std::string value = "XDG_DOCUMENTS_DIR=\"" + root;
    for (size_t i = root.size(); i < length; i++)
        value += "\\d";
    return value + "\"\n";
}

TEST(hostile_documents_folder, takes_a_value_of_259_characters_however_written_and_none_longer)
{
    temp_folder root;
    setenv("HOME", (root.path() + "home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    std::string path;
    root.write("home/.config/user-dirs.dirs", escaped_value(root.path(), 259, path));
    EXPECT_EQ(path, documents_folder_text());
    root.write("home/.config/user-dirs.dirs", escaped_value(root.path(), 260, path));
    EXPECT_EQ(root.path() + "home", documents_folder_text());

    // HOME and the rest together.
    std::string home = root.path() + std::string(200 - root.path().size(), 'h');
    setenv("HOME", home.c_str(), 1);
    for (size_t length : {259u, 260u}) {
        SCOPED_TRACE(length);
        root.write(home.substr(root.path().size()) + "/.config/user-dirs.dirs",
                   "XDG_DOCUMENTS_DIR=\"$HOME/" + std::string(length - home.size() - 1, 'p') + "\"\n");
        EXPECT_EQ(length == 259 ? home + "/" + std::string(58, 'p') : home, documents_folder_text());
    }
}

}
