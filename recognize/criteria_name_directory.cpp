// Whether the recognised release's recognition file asks for a directory by name.
#include <string.h>

#include <string>

#include "payload/payload.h"
#include "recognize/recognize.h"

static std::string without_slash(std::string path)
{
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

bool criteria_name_directory(const char *relative)
{
    int index = payload_find((std::string(version_prefix) + recognition_file_suffix).c_str());
    if (index < 0 || version_prefix_len == 0)
        return true;
    std::string wanted = without_slash(relative);
    const char *text = (const char *)payload_data[index], *end = text + payload_size[index];
    for (const char *line = text; line < end;) {
        const char *line_end = (const char *)memchr(line, '\n', (size_t)(end - line));
        if (line_end == NULL)
            line_end = end;
        if (line_end - line >= 4 && memcmp(line, "dir:", 4) == 0 &&
            without_slash(std::string(line + 4, line_end)) == wanted)
            return true;
        line = line_end + 1;
    }
    return false;
}
