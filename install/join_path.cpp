// Paths joined in the engine's fixed buffers, refused rather than cut when they do not fit.
#include <string.h>

#include "install/install.h"
#include "install/safe_write.h"

static int join_at_most(char path[PATH_SIZE], const char *first, const char *second, const char *third,
                        size_t limit)
{
    size_t lengths[3] = {strlen(first), strlen(second), strlen(third)};
    // A cut path would name another place: the write would land where no one asked for it.
    if (lengths[0] + lengths[1] + lengths[2] > limit) {
        set_error("The path \"%s%s%s\" is longer than %d characters.", first, second, third, (int)limit);
        return -1;
    }
    memcpy(path, first, lengths[0]);
    memcpy(path + lengths[0], second, lengths[1]);
    memcpy(path + lengths[0] + lengths[1], third, lengths[2] + 1);
    return 0;
}

int join_path(char path[PATH_SIZE], const char *first, const char *second, const char *third)
{
    return join_at_most(path, first, second, third, PATH_SIZE - 1);
}

int join_file_path(char path[PATH_SIZE], const char *first, const char *second, const char *third)
{
    return join_at_most(path, first, second, third, PATH_SIZE - TEMPORARY_TAG_SIZE);
}
