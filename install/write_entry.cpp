// Writing one payload entry below a base folder, creating the directories on the way.
#include <errno.h>
#include <string.h>

#include "install/install.h"
#include "install/safe_write.h"
#include "payload/payload.h"

int write_entry(const char *base, const char *subdir, const char *relative, int index)
{
    // The whole path first: nothing is made for a file that could not be written.
    char path[PATH_SIZE];
    if (join_file_path(path, base, subdir, relative) != 0)
        return -1;
    // The file's own directory: ensure_dir_within makes each missing level above it, top down.
    // Only relative's levels are sure to be "/"-separated: base may be the system's own spelling.
    const char *last_slash = strrchr(relative, '/');
    size_t length = strlen(base) + strlen(subdir) + (last_slash != NULL ? (size_t)(last_slash - relative) + 1 : 0);
    char directory[PATH_SIZE];
    memcpy(directory, path, length);
    directory[length] = '\0';
    if (ensure_dir_within(directory, base) != 0)
        return -1;

    int failed = replace_file_contents(path, payload_data[index], payload_size[index]);
    return failed == 0 ? 0 : report_replace_failure(failed, errno, payload_file_messages, subdir, relative);
}
