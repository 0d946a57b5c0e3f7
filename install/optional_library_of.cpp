// Which optional library a payload entry belongs to, by the rule the libraries page lists them.
#include <algorithm>
#include <string.h>
#include <string>
#include <vector>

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

std::vector<std::string> optional_libraries()
{
    std::vector<std::string> names;
    char name[256];
    for (int i = 0; i < PAYLOAD_COUNT; i++)
        if (optional_library_of(payload_name[i], name) && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    return names;
}
