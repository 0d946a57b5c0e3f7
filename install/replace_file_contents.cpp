// Replacing a file's contents so that a failure at any step leaves the old file as it was.
#include <stdio.h>
#include <string.h>

#include "install/install.h"
#include "platform/file_system.h"

int replace_file_contents(const char *path, const void *bytes, size_t size)
{
    // Beside the file, so that the rename stays within one directory and one disk.
    char temporary[INSTALL_PATH_SIZE];
    size_t length = strlen(path);
    if (length + sizeof temporary_suffix > sizeof temporary)
        return REPLACE_OPEN_FAILED;
    memcpy(temporary, path, length);
    memcpy(temporary + length, temporary_suffix, sizeof temporary_suffix);

    FILE *file = fopen(temporary, "wb");
    if (file == NULL)
        return REPLACE_OPEN_FAILED;
    int failed = 0;
    if (fwrite(bytes, 1, size, file) != size)
        failed = REPLACE_WRITE_FAILED;
    else if (fflush(file) != 0)
        failed = REPLACE_FLUSH_FAILED;
    if (fclose(file) != 0 && failed == 0)
        failed = REPLACE_CLOSE_FAILED;
    if (failed == 0 && replace_file(temporary, path) != 0)
        failed = REPLACE_RENAME_FAILED;
    if (failed != 0)
        remove(temporary);
    return failed;
}
