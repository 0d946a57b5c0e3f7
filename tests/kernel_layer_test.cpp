// Our layer's kernel calls for the driver: the private temporary directory and the error texts.
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/security_api.h"
#include "platform/setup_api.h"
#include "tests/support/driver_state.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(temp_path, is_tmpdir_when_set_with_a_closing_slash)
{
    struct tmpdir_case {
        const char *tmpdir;
        const char *path;
    } cases[] = {{"/var/tmp/user", "/var/tmp/user/"}, {"/var/tmp/user/", "/var/tmp/user/"}, {"/", "/"}};
    for (const tmpdir_case &row : cases) {
        SCOPED_TRACE(row.tmpdir);
        setenv("TMPDIR", row.tmpdir, 1);
        char buffer[64];
        EXPECT_EQ(strlen(row.path), GetTempPathA(sizeof buffer, buffer));
        EXPECT_STREQ(row.path, buffer);
    }
}

TEST(temp_path, that_does_not_fit_gives_the_size_it_needs_and_writes_nothing)
{
    setenv("TMPDIR", "/var/tmp/user", 1);
    char buffer[16];
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(15u, GetTempPathA(14, buffer));
    EXPECT_EQ(std::string(16, 'x'), std::string(buffer, 16));
    EXPECT_EQ(14u, GetTempPathA(15, buffer));
}

// How the private directory of a user stands before the user asks for it; false when it could
// not be made so.
struct private_case {
    const char *what;
    std::function<bool(const std::string &path, unsigned user, const std::string &elsewhere)> prepare;
    bool usable;
};

const private_case private_cases[] = {
    {"missing", [](const std::string &, unsigned, const std::string &) { return true; }, true},
    {"the user's, closed to others",
     [](const std::string &path, unsigned user, const std::string &) {
         return mkdir(path.c_str(), 0700) == 0 && chown(path.c_str(), user, 65534) == 0;
     },
     true},
    {"a link to a folder the user may write in",
     [](const std::string &path, unsigned, const std::string &elsewhere) {
         return symlink(elsewhere.c_str(), path.c_str()) == 0;
     },
     false},
    {"another user's folder",
     [](const std::string &path, unsigned, const std::string &) {
         return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), 0777) == 0;
     },
     false},
    {"the user's, open to others",
     [](const std::string &path, unsigned user, const std::string &) {
         return mkdir(path.c_str(), 0700) == 0 && chown(path.c_str(), user, 65534) == 0 &&
                chmod(path.c_str(), 0755) == 0;
     },
     false},
    {"a file",
     [](const std::string &path, unsigned user, const std::string &) {
         FILE *file = fopen(path.c_str(), "w");
         return file != NULL && fclose(file) == 0 && chown(path.c_str(), user, 65534) == 0;
     },
     false},
};

TEST(temp_path, without_tmpdir_is_the_users_own_closed_folder_or_none)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run children as users of their own whose folders others prepared";
    for (const private_case &row : private_cases) {
        SCOPED_TRACE(row.what);
        unsigned user = unused_user_id();
        std::string path = "/tmp/vantorix-" + std::to_string(user);
        temp_folder elsewhere;
        chmod(elsewhere.path().c_str(), 0777);
        ASSERT_TRUE(row.prepare(path, user, elsewhere.path()));

        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            unsetenv("TMPDIR");
            if (setgroups(0, NULL) != 0 || setgid(65534) != 0 || setuid(user) != 0)
                _exit(3);
            char buffer[64];
            DWORD length = GetTempPathA(sizeof buffer, buffer);
            if (!row.usable)
                _exit(length == 0 && GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1);
            _exit(length != 0 && std::string(buffer) == path + "/" ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        struct stat made;
        bool is_private = lstat(path.c_str(), &made) == 0 && S_ISDIR(made.st_mode) && made.st_uid == user &&
                          (made.st_mode & 0777) == 0700;
        if (lstat(path.c_str(), &made) == 0 && S_ISDIR(made.st_mode))
            rmdir(path.c_str());
        else
            unlink(path.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status)) << "1: the wrong answer; 3: the child could not drop";
        if (row.usable) {
            EXPECT_TRUE(is_private) << "the folder is the user's, with mode 0700";
        }
    }
}

// Every code our layer sets has a text of its own.
const DWORD layer_codes[] = {
    0, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE, ERROR_NOT_ENOUGH_MEMORY,
    ERROR_INVALID_DATA, 30 /* read fault */, ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER, ERROR_NO_MORE_ITEMS,
    ERROR_MR_MID_NOT_FOUND, ERROR_NO_TOKEN, ERROR_UNKNOWN_REVISION, ERROR_NO_IMPERSONATION_TOKEN, ERROR_INVALID_ACL,
    ERROR_INVALID_SID, ERROR_INVALID_SECURITY_DESCR, ERROR_ALLOTTED_SPACE_EXCEEDED, ERROR_INVALID_USER_BUFFER,
    ERROR_EXPECTED_SECTION_NAME, ERROR_BAD_SECTION_NAME_LINE, ERROR_WRONG_INF_STYLE, ERROR_SECTION_NOT_FOUND,
    ERROR_LINE_NOT_FOUND, ERROR_INVALID_REG_PROPERTY, ERROR_NO_SUCH_DEVINST,
};

TEST(format_message, gives_a_text_ending_in_a_line_break_for_every_code_of_the_layer)
{
    for (DWORD code : layer_codes) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        char text[800];
        DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, NULL, code, 0, text, sizeof text, NULL);
        ASSERT_GT(length, 2u);
        EXPECT_EQ(strlen(text), length);
        EXPECT_STREQ("\r\n", text + length - 2);
        EXPECT_EQ(length, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0,
                                         text, sizeof text, NULL));
    }
}

TEST(format_message, gives_nothing_for_another_code_or_a_short_buffer)
{
    char text[800];
    EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, NULL, 1223, 0, text, sizeof text, NULL));
    EXPECT_EQ((DWORD)ERROR_MR_MID_NOT_FOUND, GetLastError());
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, NULL, ERROR_ACCESS_DENIED, 0, text, sizeof text, NULL);
    EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, NULL, ERROR_ACCESS_DENIED, 0, text, length, NULL));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(length, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, NULL, ERROR_ACCESS_DENIED, 0, text, length + 1, NULL));
}

}
