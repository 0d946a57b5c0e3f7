// Which optional library a payload entry belongs to, by the rule the libraries page lists them.
#include <string.h>

#include "install/install.h"
#include "payload/payload.h"

int optional_library_of(const char *entry_name, char name[256])
{
    const char *rest = skip_prefix(entry_name, "libraries/");
    if (rest == NULL)
        return 0;
    const char *slash = strchr(rest, '/');
    // Directly below "libraries/" lie the descriptions and pictures, no library's files.
    if (slash == NULL || slash == rest || slash - rest > 255)
        return 0;
    memcpy(name, rest, (size_t)(slash - rest));
    name[slash - rest] = '\0';
    return 1;
}
