// Children of tests that run as users of their own: ids nobody has, and nobody itself.
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/driver_state.h"

unsigned unused_user_id()
{
    // Apart for each test process, so that tests running side by side never share one.
    for (unsigned id = 61000 + (unsigned)(getpid() % 1000) * 4;; id++) {
        struct stat status;
        if (getpwuid(id) == NULL && lstat(("/tmp/vantorix-" + std::to_string(id)).c_str(), &status) != 0)
            return id;
    }
}

int exit_status_as_nobody(const std::function<int()> &work)
{
    struct passwd *nobody = getpwnam("nobody");
    if (nobody == NULL)
        return -1;
    fflush(NULL);
    pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, NULL) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            _exit(3);
        _exit(work());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
