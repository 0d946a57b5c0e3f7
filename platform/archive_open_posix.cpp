// Opening a zip archive on POSIX systems, where a path is bytes to libzip as to the C runtime.
#include "platform/archive_open.h"

zip_t *open_archive(const char *path, int flags, int *error)
{
    return zip_open(path, flags, error);
}
