// Where things go in the recognised release: a key's value from its location file.
#include <string.h>

#include "payload/payload.h"
#include "recognize/recognize.h"

static int locations_entry()
{
    static const char suffix[] = "/WINDOWS/locations.txt";
    for (int i = 0; i < PAYLOAD_COUNT; i++) {
        const char *name = payload_name[i];
        if (strncmp(name, version_prefix, (size_t)version_prefix_len) == 0 &&
            strncmp(name + version_prefix_len, suffix, sizeof suffix) == 0)
            return i;
    }
    return -1;
}

// The recognised release's location file, read by the rule of location_in_text.
const char *location_value(const char *key)
{
    static char value[256];
    if (version_prefix_len <= 0 || key == NULL || key[0] == '\0')
        return NULL;
    int index = locations_entry();
    if (index < 0)
        return NULL;
    if (!location_in_text(payload_data[index], payload_size[index], key, value, sizeof value))
        return NULL;
    return value;
}
