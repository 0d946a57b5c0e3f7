// On POSIX systems the window and the engine share the file system's bytes.
#include <string.h>

#include "platform/path_encoding.h"

int path_for_engine(const char *path, char *buffer, int size)
{
    size_t length = strlen(path);
    if (size <= 0 || length >= (size_t)size)
        return -1;
    memcpy(buffer, path, length + 1);
    return 0;
}

std::string utf8_of_engine_text(const char *text)
{
    return text;
}
