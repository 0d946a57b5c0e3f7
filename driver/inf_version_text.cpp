// An INF's version text: the texts of its [Version] lines joined, the basis of the installed check.
#include <string.h>

#include "driver/driver.h"
#include "platform/setup_api.h"

int inf_version_text(const char *inf, char *out, int size)
{
    if (size <= 0)
        return 0;
    out[0] = '\0';
    HINF handle = SetupOpenInfFileA(inf, NULL, INF_STYLE_WIN4, NULL);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    int length = 0;
    INFCONTEXT line;
    if (SetupFindFirstLineA(handle, "Version", NULL, &line)) {
        do {
            // A line that does not fit in the room left is left out; the next may still fit.
            if (SetupGetLineTextA(&line, handle, "Version", NULL, out + length, (DWORD)(size - length), NULL))
                length += (int)strlen(out + length);
            else
                out[length] = '\0';
        } while (SetupFindNextLine(&line, &line));
    }
    SetupCloseInfFile(handle);
    return length;
}
