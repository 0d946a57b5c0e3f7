// The administrator check answers from the process's real credentials, and the same every time.
#include <gtest/gtest.h>

#include "platform/is_admin.h"

#ifdef _WIN32
// Wine's user, like the user who runs this suite on Windows, is an administrator.
TEST(is_admin, answers_yes_for_an_administrator)
{
    EXPECT_EQ(1, is_admin());
    EXPECT_EQ(1, is_admin());
}
#else
#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(is_admin, follows_the_effective_user)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to compare with a child that drops to an unprivileged user";
    EXPECT_EQ(1, is_admin());
    EXPECT_EQ(1, is_admin());

    struct passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nullptr, nobody);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Real credentials, no switch: the child becomes nobody for good.
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            _exit(3);
        // Nothing in the environment makes an administrator.
        setenv("USER", "root", 1);
        setenv("LOGNAME", "root", 1);
        setenv("HOME", "/root", 1);
        int first = is_admin(), second = is_admin();
        _exit(first == 0 && second == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: the unprivileged child counted as administrator; 3: it could not drop";
}

#endif
