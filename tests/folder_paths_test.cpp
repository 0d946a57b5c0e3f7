// The folder page's path routines: the start folder from HOME and the XDG settings, parents, bounded appends.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "ui/ui.h"

static void set_env(const char *name, const std::string *value)
{
    if (value == NULL)
        unsetenv(name);
    else
        setenv(name, value->c_str(), 1);
}

// "{root}" is the test's folder; "{toN}" pads with "d" so that the path since "{root}" (or the
// text, without one) reaches N characters.
static std::string expand(const char *text, const std::string &root)
{
    std::string out;
    size_t start = 0;
    for (const char *p = text; *p != '\0';) {
        if (strncmp(p, "{root}", 6) == 0) {
            start = out.size();
            out += root;
            p += 6;
        } else if (strncmp(p, "{to", 3) == 0) {
            size_t n = strtoul(p + 3, NULL, 10);
            if (out.size() - start < n)
                out.append(n - (out.size() - start), 'd');
            p = strchr(p, '}') + 1;
        } else {
            out += *p++;
        }
    }
    return out;
}

static const char *const unset = NULL;

struct start_folder_case {
    const char *what;
    const char *home;         // unset: HOME not set
    const char *config_home;  // unset: XDG_CONFIG_HOME not set
    const char *user_dirs;    // written to {root}home/.config/user-dirs.dirs; unset: no file
    std::vector<const char *> folders;
    const char *expected;
};

static const start_folder_case start_folder_cases[] = {
    {"no XDG file, Documents present", "{root}home", unset, unset, {"{root}home/Documents"}, "{root}home/Documents/"},
    {"no XDG file, no Documents", "{root}home", unset, unset, {"{root}home"}, "{root}home/"},
    {"Documents is a file, not a folder", "{root}home", unset, unset, {"{root}home/Documents.file"}, "{root}home/"},
    {"HOME with a trailing slash", "{root}home/", unset, unset, {"{root}home/Documents"}, "{root}home/Documents/"},
    {"XDG file with $HOME", "{root}home", unset, R"(XDG_DOCUMENTS_DIR="$HOME/Papers")",
     {"{root}home/Papers", "{root}home/Documents"}, "{root}home/Papers/"},
    {"XDG folder need not exist", "{root}home", unset, R"(XDG_DOCUMENTS_DIR="$HOME/Gone")", {"{root}home/Documents"},
     "{root}home/Gone/"},
    {"XDG file with an absolute path", "{root}home", unset, R"(XDG_DOCUMENTS_DIR="{root}elsewhere/")",
     {"{root}home/Documents"}, "{root}elsewhere/"},
    {"XDG $HOME alone", "{root}home", unset, R"(XDG_DOCUMENTS_DIR="$HOME")", {"{root}home/Documents"}, "{root}home/"},
    {"XDG relative path, Documents present", "{root}home", unset, R"(XDG_DOCUMENTS_DIR="Papers")",
     {"{root}home/Papers", "{root}home/Documents"}, "{root}home/Documents/"},
    {"XDG relative path, no Documents", "{root}home", unset, R"(XDG_DOCUMENTS_DIR="Papers")", {"{root}home/Papers"},
     "{root}home/"},
    {"XDG other variable", "{root}home", unset, R"(XDG_DOCUMENTS_DIR="$HOMEDIR/Papers")", {"{root}home"},
     "{root}home/"},
    {"XDG value without closing quote", "{root}home", unset, R"(XDG_DOCUMENTS_DIR="$HOME/Papers)",
     {"{root}home"}, "{root}home/"},
    {"XDG value without quotes", "{root}home", unset, "XDG_DOCUMENTS_DIR=$HOME/Papers", {"{root}home"},
     "{root}home/"},
    {"XDG file with comments and other folders", "{root}home", unset,
     "# XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
     "XDG_DOCUMENTS_DIRS=\"$HOME/Longer\"\n  XDG_DOCUMENTS_DIR = \"$HOME/Papers\"  \nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
     {"{root}home"}, "{root}home/Papers/"},
    {"XDG last valid line counts", "{root}home", unset,
     "XDG_DOCUMENTS_DIR=\"$HOME/First\"\nXDG_DOCUMENTS_DIR=\"$HOME/Second\"\nXDG_DOCUMENTS_DIR=\"Relative\"\n",
     {"{root}home"}, "{root}home/Second/"},
    {"XDG escaped quote and backslash", "{root}home", unset, R"(XDG_DOCUMENTS_DIR="$HOME/My \"Papers\\")",
     {"{root}home"}, "{root}home/My \"Papers/"},
    {"XDG line longer than a read", "{root}home", unset,
     "# {to5000}\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", {"{root}home"}, "{root}home/Papers/"},
    {"XDG_CONFIG_HOME elsewhere", "{root}home", "{root}config", R"(XDG_DOCUMENTS_DIR="$HOME/Ignored")",
     {"{root}home/Documents"}, "{root}home/Documents/"},
    {"XDG_CONFIG_HOME relative is ignored", "{root}home", "config", R"(XDG_DOCUMENTS_DIR="$HOME/Papers")",
     {"{root}home"}, "{root}home/Papers/"},
    {"HOME unset", unset, unset, unset, {}, "/"},
    {"HOME empty", "", unset, unset, {}, "/"},
    {"HOME relative", "home", unset, unset, {}, "/"},
    {"HOME unset, XDG file with $HOME", unset, "{root}home/.config", R"(XDG_DOCUMENTS_DIR="$HOME/Papers")", {}, "/"},
    {"HOME unset, XDG file with an absolute path", unset, "{root}home/.config",
     R"(XDG_DOCUMENTS_DIR="{root}Papers")", {}, "{root}Papers/"},
    {"backslashes in HOME", "{root}back\\slash", unset, unset, {"{root}back\\slash"}, "{root}back/slash/"},
    {"backslash in the XDG folder", "{root}home", unset, R"(XDG_DOCUMENTS_DIR="$HOME/Back\\slash")",
     {"{root}home/Back\\slash"}, "{root}home/Back/slash/"},
    {"XDG path of 259 characters", "{root}home", unset, R"(XDG_DOCUMENTS_DIR="{root}{to259}")", {"{root}home"},
     "{root}{to259}/"},
    {"XDG path of 260 characters does not fit", "{root}home", unset, R"(XDG_DOCUMENTS_DIR="{root}{to260}")",
     {"{root}home"}, "{root}home/"},
    {"Documents that does not fit", "{root}{to255}", unset, unset, {"{root}{to255}/Documents"}, "{root}{to255}/"},
    {"HOME of 260 characters does not fit", "{root}{to260}", unset, unset, {"{root}{to260}"}, "/"},
};

TEST(default_folder, follows_home_and_the_xdg_settings)
{
    for (size_t i = 0; i < sizeof start_folder_cases / sizeof start_folder_cases[0]; i++) {
        const start_folder_case &c = start_folder_cases[i];
        SCOPED_TRACE(std::to_string(i) + ": " + c.what);
        temp_folder root;
        std::string home = c.home ? expand(c.home, root.path()) : "";
        std::string config_home = c.config_home ? expand(c.config_home, root.path()) : "";
        for (const char *folder : c.folders) {
            std::string path = expand(folder, root.path()).substr(root.path().size());
            if (path.size() > 5 && path.compare(path.size() - 5, 5, ".file") == 0)
                root.write(path.substr(0, path.size() - 5), "not a folder");
            else
                root.make_dir(path);
        }
        if (c.user_dirs != NULL)
            root.write("home/.config/user-dirs.dirs", expand(c.user_dirs, root.path()));
        set_env("HOME", c.home ? &home : NULL);
        set_env("XDG_CONFIG_HOME", c.config_home ? &config_home : NULL);
        EXPECT_EQ(expand(c.expected, root.path()), default_folder());
    }
}

TEST(parent_dir, removes_the_last_folder)
{
    struct Case {
        const char *path, *parent;
    };
    const Case cases[] = {
        {"C:/Program Files/arduino-0022/", "C:/Program Files/"},
        {"C:/Program Files/", "C:/"},
        {"C:/", ""},
        {"C:", ""},
        {"abc", ""},
        {"", ""},
        {"C:/a//", "C:/a/"},
        {"/home/user/", "/home/"},
        {"/home/", "/"},
        {"/", ""},
        {"C:\\a\\b\\", "C:\\a\\"},
        {"C:/a\\b", "C:/a\\"},
        {"/cut/at/limi", "/cut/at/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        char path[FOLDER_PATH_SIZE];
        strcpy(path, c.path);
        parent_dir(path);
        EXPECT_STREQ(c.parent, path);
    }
}

TEST(append_limited, keeps_the_buffer_within_its_size)
{
    struct Case {
        const char *start;
        int size;
        const char *text;
        const char *result;
    };
    const Case cases[] = {
        {"abc", 10, "def", "abcdef"},
        {"abc", 10, "defghi", "abcdefghi"},
        {"abc", 10, "defghijk", "abcdefghi"},
        {"", 4, "abcdef", "abc"},
        {"abcdefghi", 10, "x", "abcdefghi"},
        {"abcdefghijkl", 10, "x", "abcdefghijkl"},
        {"abc", 0, "x", "abc"},
        {"abc", -5, "x", "abc"},
        {"abc", 10, "", "abc"},
        {"abc", 10, NULL, "abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + (c.text ? c.text : "(null)") + " in " + std::to_string(c.size));
        // Bytes past the terminator that may be written show any write beyond size.
        char buffer[32];
        memset(buffer, '#', sizeof buffer);
        strcpy(buffer, c.start);
        append_limited(buffer, c.size, c.text);
        EXPECT_STREQ(c.result, buffer);
        for (int i = (int)strlen(c.result) + 1; i < (int)sizeof buffer; i++)
            EXPECT_EQ('#', buffer[i]) << "byte " << i << " written";
    }
    append_limited(NULL, 10, "x");
}

TEST(append_limited, stops_a_path_at_259_characters)
{
    char path[FOLDER_PATH_SIZE];
    std::string start(250, 'p');
    strcpy(path, start.c_str());
    append_limited(path, 260, "arduino-1.0.5/");
    EXPECT_EQ(start + "arduino-1", path);
    append_limited(path, 260, "more/");
    EXPECT_EQ(start + "arduino-1", path);
}
