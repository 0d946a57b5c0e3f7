// The installed check: is an INF with the same [Version] text among those the system holds?
#include <stdlib.h>
#include <string.h>

#include "driver/driver.h"
#include "platform/setup_api.h"

int count_missing_infs()
{
    int missing = 0;
    for (int i = 0; i < staged_inf_count; i++) {
        staged_inf_installed[i] = inf_is_installed(staged_inf_path[i]) ? 1 : 0;
        if (!staged_inf_installed[i])
            missing++;
    }
    return missing;
}

int for_each_installed_copy(const char *path, bool (*found)(const char *name, void *data), void *data)
{
    char staged[8192];
    int staged_length = inf_version_text(path, staged, sizeof staged);
    if (staged_length <= 0)
        return 0;
    DWORD size = 0;
    if (!SetupGetInfFileListA(NULL, INF_STYLE_WIN4, NULL, 0, &size))
        return 0;
    // One byte more than asked for, kept NUL: the walk below ends on a list cut short, and on
    // an empty one of size 0 (as Wine gives).
    char *list = (char *)calloc((size_t)size + 1, 1);
    if (list == NULL)
        return 0;
    int copies = 0;
    if (SetupGetInfFileListA(NULL, INF_STYLE_WIN4, list, size, NULL)) {
        char installed[8192];
        for (const char *name = list; *name != '\0'; name += strlen(name) + 1) {
            // The bare name, as listed: the setup services open it from their own store.
            int length = inf_version_text(name, installed, sizeof installed);
            if (length != staged_length || memcmp(installed, staged, (size_t)length) != 0)
                continue;
            copies++;
            if (!found(name, data))
                break;
        }
    }
    free(list);
    return copies;
}

static bool stop_at_first(const char *, void *)
{
    return false;
}

int inf_is_installed(const char *path)
{
    return for_each_installed_copy(path, stop_at_first, NULL) > 0 ? 1 : 0;
}
