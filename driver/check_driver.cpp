// The driver page's first check: what this Windows needs, and whether the system holds our INFs.
#include <string.h>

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

// A catalog is signed for the INFs of its folder.
bool payload_has_catalog()
{
    for (int i = 0; i < PAYLOAD_COUNT; i++) {
        const char *name = payload_name[i];
        if (!has_suffix(name, ".cat"))
            continue;
        const char *slash = strrchr(name, '/');
        size_t folder = slash != NULL ? (size_t)(slash + 1 - name) : 0;
        for (int j = 0; j < PAYLOAD_COUNT; j++)
            if (has_suffix(payload_name[j], ".inf") && strncmp(payload_name[j], name, folder) == 0 &&
                strchr(payload_name[j] + folder, '/') == NULL)
                return true;
    }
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
    // Windows 8 and 8.1 refuse an INF without a signed catalog, and have no driver of their own.
    if (version.major == 6 && (version.minor == 2 || version.minor == 3) && !payload_has_catalog())
        return DRIVER_NEEDS_SIGNED;
    if (stage_driver_infs() == 0 && payload_has_infs())
        return DRIVER_NOT_CHECKED;
    return count_missing_infs() == 0 ? DRIVER_INSTALLED : DRIVER_NEEDS_INSTALLING;
}
