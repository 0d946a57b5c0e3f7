// Where things go in the recognised release: a key's value from its location file.
#include <string.h>

#include "payload/payload.h"
#include "recognize/recognize.h"

static bool is_c_space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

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

/*
 * {version}/WINDOWS/locations.txt: lines of KEY, white space, "VALUE". The file is not parsed
 * by lines: the key's first occurrence anywhere in the text decides, so no comment or longer key
 * may hold a key before its own line. The value runs to the next quote or the end of the file.
 */
const char *location_value(const char *key)
{
    static char value[256];
    if (version_prefix_len <= 0 || key == NULL || key[0] == '\0')
        return NULL;
    int index = locations_entry();
    if (index < 0)
        return NULL;
    const unsigned char *text = payload_data[index];
    size_t size = payload_size[index];
    size_t key_length = strlen(key);

    size_t at = 0;
    for (;; at++) {
        if (at + key_length >= size)
            return NULL;
        if (memcmp(text + at, key, key_length) == 0)
            break;
    }
    at += key_length;
    while (at < size && is_c_space(text[at]))
        at++;
    if (at >= size || text[at] != '"')
        return NULL;
    at++;
    size_t length = 0;
    while (at < size && text[at] != '"' && length < sizeof value - 1)
        value[length++] = (char)text[at++];
    value[length] = '\0';
    return value;
}
