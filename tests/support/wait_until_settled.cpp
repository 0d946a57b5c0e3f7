// Waiting for the clock to pass a file's last change, so that our layer's listing keeps it.
#include <sys/stat.h>
#include <time.h>

#include "tests/support/driver_state.h"

void wait_until_settled(const std::string &path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return;
    // Whole seconds may be all the file system keeps.
    struct timespec changed = status.st_ctim;
    if (changed.tv_nsec == 0)
        changed.tv_sec += 2;
    struct timespec now, pause = {0, 1000000};
    for (;;) {
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > changed.tv_sec || (now.tv_sec == changed.tv_sec && now.tv_nsec > changed.tv_nsec))
            return;
        nanosleep(&pause, NULL);
    }
}
