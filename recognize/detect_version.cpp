// Which supported release a folder holds: the first whose recognition file it satisfies.
#include <string.h>

#include "payload/payload.h"
#include "recognize/recognize.h"

char version_prefix[64];
int version_prefix_len;

int detect_version(const char *folder)
{
    for (int i = 0; i < PAYLOAD_COUNT; i++) {
        const char *found = strstr(payload_name[i], recognition_file_suffix);
        if (found == NULL)
            continue;
        int result = criteria_satisfied(folder, i);
        if (result != 0) {
            size_t length = (size_t)(found - payload_name[i]);
            // The extra one is room for the terminator: a prefix of 4 characters gives size 5 and
            // a recorded length of 4. A prefix of 64 or more is cut to 63.
            unsigned size = length < sizeof version_prefix ? (unsigned)length + 1 : (unsigned)sizeof version_prefix;
            version_prefix_len = (int)(copy_limited(version_prefix, size, payload_name[i]) - version_prefix);
            return result;
        }
    }
    version_prefix[0] = '\0';
    // At length 0 has_version_prefix accepts any name, so only the returned 0 tells that nothing
    // was recognised.
    version_prefix_len = 0;
    return 0;
}
