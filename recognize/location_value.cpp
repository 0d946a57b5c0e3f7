// Where things go in the recognised release: a key's value from its location file.
#include <string.h>

#include "payload/payload.h"
#include "recognize/recognize.h"

// The location file of the release in version_prefix. The engine asks for a location for each
// entry it places: the search is made once per release.
static int locations_entry()
{
    static const char suffix[] = "/WINDOWS/locations.txt";
    static char searched_prefix[sizeof version_prefix];
    static int found = -1;
    if (strcmp(searched_prefix, version_prefix) == 0)
        return found;
    found = -1;
    for (int i = 0; i < PAYLOAD_COUNT && found < 0; i++) {
        const char *name = payload_name[i];
        if (strncmp(name, version_prefix, (size_t)version_prefix_len) == 0 &&
            strncmp(name + version_prefix_len, suffix, sizeof suffix) == 0)
            found = i;
    }
    strcpy(searched_prefix, version_prefix);
    return found;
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
