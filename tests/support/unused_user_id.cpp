// User ids of nobody's, for tests whose children run as users of their own.
#include <pwd.h>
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
