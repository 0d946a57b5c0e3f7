// The engine's plain file accesses, in one place so that each can be made stricter at once.
#include <stdio.h>
#include <sys/stat.h>

#include "install/folder_access.h"

int path_status(const char *path, struct stat *status)
{
    return stat(path, status) == 0 ? 0 : -1;
}

FILE *open_for_reading(const char *path)
{
    return fopen(path, "rb");
}

int set_permissions(const char *path, unsigned mode)
{
    return chmod(path, (mode_t)mode) == 0 ? 0 : -1;
}
