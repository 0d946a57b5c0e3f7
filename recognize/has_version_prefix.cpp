// Whether a payload entry belongs to the recognised release: a plain prefix test.
#include <string.h>

#include "recognize/recognize.h"

bool has_version_prefix(const char *name)
{
    return strncmp(name, version_prefix, (size_t)version_prefix_len) == 0;
}
