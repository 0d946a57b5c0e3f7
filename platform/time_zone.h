// The local time zone, settled once at start-up.
#pragma once

// Makes the C runtime read the local time zone once for the whole run. libzip turns every
// member's time in a jar into local time; glibc looks at /etc/localtime again for each of them
// while TZ is unset. Local times stay those of the system's zone.
void settle_time_zone();
