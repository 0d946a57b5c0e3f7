// Creating the missing directories of a path, level by level, never outside a base folder.
#include <errno.h>
#include <string.h>

#include "install/install.h"
#include "install/safe_write.h"
#include "platform/file_system.h"
#include "recognize/recognize.h"

int ensure_dir_within(const char *path, const char *base)
{
    if (reachable_directory(path))
        return 0;
    if (!plain_directory(base)) {
        set_error("Directory \"%s\" does not exist!", base);
        return -1;
    }
    size_t base_length = strlen(base);
    if (strncmp(path, base, base_length) != 0) {
        set_error("Trying to create directory \"%s\", but not within \"%s\"", path, base);
        return -1;
    }
    char prefix[PATH_SIZE];
    if (join_path(prefix, path, "", "") != 0)
        return -1;
    for (const char *slash = strchr(path + base_length, '/'); slash != NULL; slash = strchr(slash + 1, '/')) {
        size_t length = (size_t)(slash - path) + 1;
        memcpy(prefix, path, length);
        prefix[length] = '\0';
        if (reachable_directory(prefix))
            continue;
        if (refuse_unfollowed_link(base, prefix + base_length) != 0)
            return -1;
        if (make_directory(prefix) != 0) {
            // Another program may have made it just now: a directory there is all that was asked.
            int cause = errno;
            if (!reachable_directory(prefix)) {
                set_system_error(cause, "Unable to create directory \"%s\".", prefix);
                return -1;
            }
        }
        if (!reachable_directory(prefix)) {
            // Made, yet it does not open: the same words as for a path that is no directory.
            set_error("Could not create directory \"%s\"!", prefix);
            return -1;
        }
    }
    if (!reachable_directory(path)) {
        set_error("Could not create directory \"%s\"!", path);
        return -1;
    }
    return 0;
}
