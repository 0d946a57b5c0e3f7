// Installing the staged INFs that the system lacks, each followed by its device update.
#include <stdio.h>

#include "driver/driver.h"
#include "install/install.h"
#include "platform/setup_api.h"

// Walks the staged list in order and stops with -1 at the first INF the system refuses; earlier
// ones stay marked, so another call skips them.
int install_missing_infs()
{
    for (int i = 0; i < staged_inf_count; i++) {
        if (staged_inf_installed[i])
            continue;
        if (!SetupCopyOEMInfA(staged_inf_path[i], NULL, SPOST_NONE, 0, NULL, 0, NULL, NULL)) {
            // Read first: formatting the message calls the system again, which may replace the
            // code.
            DWORD code = GetLastError();
            char message[2048];
            snprintf(message, sizeof message,
                     "Driver Installation Failed.\nAn error occurred while installing an INF file:\n%s\n"
                     "Windows error: %08X = \"%s\"",
                     staged_inf_path[i], (unsigned)code, system_error_text(code));
            set_error("%s", message);
            return -1;
        }
        staged_inf_installed[i] = 1;
        // The returned count is ignored, so an INF that updates no device still succeeds.
        update_devices_from_inf(staged_inf_path[i]);
    }
    return 0;
}
