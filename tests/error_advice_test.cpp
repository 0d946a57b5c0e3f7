// The advice under a failed install: the message whole, then paragraphs for the situation.
#include <gtest/gtest.h>
#include <errno.h>
#include <string.h>
#include <string>

#include "install/install.h"
#include "platform/is_admin.h"

static const std::string administrator_paragraph =
    "\n\nThe files or directories may have write permissions blocked or may be stored on a read-only disc or "
    "network drive.  Please try installing on a fresh copy of Arduino in your directory.\n";
#ifdef _WIN32
static const std::string user_paragraph =
    "\n\nYou may need to run this installer with administrator access to install all files.  Please right "
    "click on this program and select \"Run as Administrator\"\n";
// The longest advice, on the system's own paragraphs.
static const size_t advice_limit = 1024;
#else
static const std::string user_paragraph =
    "\n\nThis user may not change these files or directories: they may belong to another user or to the "
    "system, or lie on a read-only disk.  Run this installer as the folder's owner (\"sudo -u <owner>\"), or "
    "install into a copy of Arduino of your own (scripts/copy-arduino makes one).\n";
static const size_t advice_limit = 2048;
#endif
static const std::string arduino_paragraph =
    "\nPlease make sure you do not have a copy of Arduino running, as this can block writing to certain files.\n";
static const std::string anti_virus_paragraph =
    "\nAnti-virus software can sometimes falsely interfere with writing this type of file.  If you are running "
    "an anti-virus program, you may need to temporarily disable it.\n";

// This program chooses no optional library.
bool library_selected(const char *)
{
    return false;
}

static std::string advice_for(const std::string &message, int program_file)
{
    snprintf(error_text, sizeof error_text, "%s", message.c_str());
    wrote_program_file = program_file;
    return error_advice_text();
}

#ifndef _WIN32
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

// The advice as an unprivileged user gets it: computed in a child that has dropped to nobody.
static bool advice_as_user(const std::string &message, int program_file, std::string &advice)
{
    struct passwd *nobody = getpwnam("nobody");
    int pipe_ends[2];
    if (geteuid() != 0 || nobody == NULL || pipe(pipe_ends) != 0)
        return false;
    pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            _exit(1);
        std::string text = advice_for(message, program_file);
        _exit(write(pipe_ends[1], text.data(), text.size()) == (ssize_t)text.size() ? 0 : 1);
    }
    close(pipe_ends[1]);
    char buffer[2048];
    ssize_t got;
    advice.clear();
    while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
        advice.append(buffer, (size_t)got);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

struct advice_case {
    int program_file;
    std::string message;
};

static const std::string longest_message(511, 'x');
static const advice_case advice_cases[] = {
    {0, "Unable to write file \"libraries/Blinker/Blinker.h\"."},
    {1, "Unable to open file \"lib/pde.jar\"."},
    {0, longest_message},
    {1, longest_message},
};

static std::string expected_advice(bool administrator, const advice_case &c)
{
    return c.message + (administrator ? administrator_paragraph : user_paragraph) + arduino_paragraph +
           (c.program_file ? anti_virus_paragraph : "");
}

static std::string case_name(const advice_case &c)
{
    return std::to_string(c.message.size()) + " characters" + (c.program_file ? ", a program file" : "");
}

TEST(error_advice_text, for_an_administrator)
{
    if (is_admin() != 1)
        GTEST_SKIP() << "needs an administrator (root, or Wine's user)";
    for (const advice_case &c : advice_cases) {
        SCOPED_TRACE(case_name(c));
        std::string advice = advice_for(c.message, c.program_file);
        EXPECT_EQ(expected_advice(true, c), advice);
        EXPECT_LT(advice.size(), advice_limit);
    }
}

TEST(error_advice_text, for_a_user_without_administrator_rights)
{
    for (const advice_case &c : advice_cases) {
        SCOPED_TRACE(case_name(c));
        std::string advice;
        if (is_admin() == 0) {
            advice = advice_for(c.message, c.program_file);
        } else {
#ifdef _WIN32
            GTEST_SKIP() << "Windows' administrators cannot drop their rights in a child";
#else
            if (geteuid() != 0)
                GTEST_SKIP() << "needs root to drop to nobody, or a user without administrator rights";
            ASSERT_TRUE(advice_as_user(c.message, c.program_file, advice));
#endif
        }
        EXPECT_EQ(expected_advice(false, c), advice);
        EXPECT_LT(advice.size(), advice_limit);
    }
}

// After a refusal before the first write: the message, the system's reason on its own line, the
// advice for the kind, and how to try again.
TEST(refusal_advice_text, fits_the_kind_of_refusal)
{
    static const std::string try_again =
        "\nNothing was written.  Click \"Install\" to try again, or \"Back\" to choose another folder.\n";
    struct Case {
        int kind, cause;
        std::string expected_after_message;
    };
    const Case cases[] = {
        {REFUSED_NO_ROOM, 0, "\n\nFree at least 1500 kB on this disk, or choose an Arduino folder on another disk.\n"},
        {REFUSED_BY_ANOTHER_RUN, 0, "\n\nLet the other install finish first.\n"},
        {REFUSED_HELD_FILE, 0, "\n\nClose the Arduino software first.\n"},
        {REFUSED_OTHER, EROFS,
         "\n" + std::string(strerror(EROFS)) + (is_admin() ? administrator_paragraph : user_paragraph) +
             arduino_paragraph + anti_virus_paragraph},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        snprintf(error_text, sizeof error_text, "%s", longest_message.c_str());
        error_cause = c.cause;
        refusal_kind = c.kind;
        refusal_missing_kb = 1500;
        wrote_program_file = 1;
        EXPECT_EQ(longest_message + c.expected_after_message + try_again, refusal_advice_text());
    }
}
