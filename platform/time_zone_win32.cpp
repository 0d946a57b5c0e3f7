// The local time zone on Windows.
#include <time.h>

#include "platform/time_zone.h"

void settle_time_zone()
{
    // The C runtime reads the zone once, at its first conversion; this only does it up front.
    _tzset();
}
