// Replacing a file's contents so that a failure at any step leaves the old file as it was.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "install/folder_access.h"
#include "install/install.h"
#include "install/safe_write.h"
#include "platform/file_system.h"

int replace_file_contents(const char *path, const void *bytes, size_t size)
{
    int target = replacement_target(path);
    if (target == TARGET_REFUSED)
        return REPLACE_OPEN_FAILED;
    // Beside the file, so that the rename stays within one directory and one disk; made new,
    // so that nothing laid at its name beforehand is written through.
    char temporary[TEMPORARY_PATH_SIZE];
    if (temporary_path_of(temporary, path) != 0)
        return REPLACE_OPEN_FAILED;
    bool replacing = target == TARGET_REPLACEABLE;
    FILE *file = create_new_file(temporary, replacing ? path : NULL);
    if (file == NULL)
        return REPLACE_OPEN_FAILED;
    int failed = 0;
    if (fwrite(bytes, 1, size, file) != size)
        failed = REPLACE_WRITE_FAILED;
    else if (fflush(file) != 0)
        failed = REPLACE_FLUSH_FAILED;
    // A rename over an old file may reach the disk before the new bytes do: a power cut would
    // leave neither. A new file is made durable with the rest of its run.
    else if (replacing && make_file_durable(file) != 0)
        failed = REPLACE_FLUSH_FAILED;
    int cause = errno;
    if (fclose(file) != 0 && failed == 0) {
        failed = REPLACE_CLOSE_FAILED;
        cause = errno;
    }
    if (failed == 0 && replace_file(temporary, path) != 0) {
        failed = REPLACE_RENAME_FAILED;
        cause = errno;
    }
    if (failed != 0) {
        remove_file(temporary);
        errno = cause;
        return failed;
    }
    if (replacing)
        make_entry_durable(path);
    return 0;
}
