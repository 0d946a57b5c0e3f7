// The local time zone on POSIX systems.
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "platform/time_zone.h"

void settle_time_zone()
{
    // Naming the system's own zone file gives the same zone; glibc then reads it once and keeps
    // it, where without TZ it checks the file anew at every conversion.
    static const char system_zone[] = ":/etc/localtime";
    if (getenv("TZ") == NULL && access(system_zone + 1, R_OK) == 0)
        setenv("TZ", system_zone, 0);
    tzset();
}
