// Whether a path names a directory: whether it opens for listing.
#include <dirent.h>

#include "recognize/recognize.h"

bool dir_exists(const char *path)
{
    DIR *directory = opendir(path);
    if (directory == NULL)
        return false;
    closedir(directory);
    return true;
}
