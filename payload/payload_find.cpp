// Looking up a payload entry by its exact name.
#include <string.h>

#include "payload/payload.h"

int payload_find(const char *name)
{
    for (int i = 0; i < PAYLOAD_COUNT; i++)
        if (strcmp(payload_name[i], name) == 0)
            return i;
    return -1;
}
