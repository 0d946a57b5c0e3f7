// Bounded copy that always terminates and tells where it stopped.
#include "recognize/recognize.h"

char *copy_limited(char *destination, unsigned size, const char *source)
{
    if (size == 0)
        return destination;
    unsigned copied = 0;
    while (copied < size - 1 && source[copied] != '\0') {
        destination[copied] = source[copied];
        copied++;
    }
    destination[copied] = '\0';
    return destination + copied;
}
