// Whether a device's id list holds an id: ids compare with ASCII letter case ignored.
#include <string.h>

#include "driver/driver.h"

// Folds A-Z only: ids are ASCII, and a locale's folding of other bytes would make false matches.
static char fold(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

static bool equal_ignoring_case(const char *a, const char *b)
{
    for (; *a != '\0' && fold(*a) == fold(*b); a++, b++) {
    }
    return *a == '\0' && *b == '\0';
}

bool multi_sz_contains(const char *list, const char *text)
{
    for (const char *item = list; *item != '\0'; item += strlen(item) + 1)
        if (equal_ignoring_case(item, text))
            return true;
    return false;
}
