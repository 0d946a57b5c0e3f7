// The driver page's first check: what this Windows needs, and whether the system holds our INFs.
#include "driver/driver.h"
#include "install/install.h"
#include "payload/payload.h"
#include "platform/windows_version.h"

bool payload_has_infs()
{
    for (int i = 0; i < PAYLOAD_COUNT; i++)
        if (has_suffix(payload_name[i], ".inf"))
            return true;
    return false;
}

driver_outcome check_driver()
{
    // Windows 10 binds a CDC serial device to its own usbser without an INF, and refuses ours,
    // which has no signed catalog.
    windows_version version = running_windows_version();
    if (version.major >= 10)
        return DRIVER_IN_WINDOWS;
    if (version.wow64)
        return DRIVER_NEEDS_64_BIT;
    if (stage_driver_infs() == 0 && payload_has_infs())
        return DRIVER_NOT_CHECKED;
    return count_missing_infs() == 0 ? DRIVER_INSTALLED : DRIVER_NEEDS_INSTALLING;
}
