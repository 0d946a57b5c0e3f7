// Two strings joined in one static buffer, for names built from the release's directory.
#include <stdio.h>

#include "recognize/recognize.h"

const char *concat_static(const char *first, const char *second)
{
    static char joined[4096];
    snprintf(joined, sizeof joined, "%s%s", first, second);
    return joined;
}
