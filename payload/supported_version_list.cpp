// The names of the supported Arduino releases, in the order recognition tries them.
#include <string.h>

#include "payload/payload.h"

const char *supported_version_list()
{
    static char list[256];
    size_t length = 0;

    list[0] = '\0';
    for (int i = 0; i < PAYLOAD_COUNT; i++) {
        const char *name = payload_name[i];
        const char *found = strstr(name, recognition_file_suffix);
        if (found == NULL)
            continue;
        if (length > 0) {
            if (length > 252)
                break;
            list[length++] = ',';
            list[length++] = ' ';
        }
        for (const char *c = name; c < found && length < 255; c++)
            list[length++] = *c;
        list[length] = '\0';
    }
    return list;
}
