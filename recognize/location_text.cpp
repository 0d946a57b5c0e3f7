// The location file's rule on its own, for the engine and for the build machine's tools alike.
#include <string.h>

#include "recognize/recognize.h"

static bool is_c_space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/*
 * {version}/WINDOWS/locations.txt: lines of KEY, white space, "VALUE". The file is not parsed
 * by lines: the key's first occurrence anywhere in the text decides, so no comment or longer key
 * may hold a key before its own line. The value runs to the next quote or the end of the file.
 */
bool location_in_text(const unsigned char *text, size_t length, const char *key, char *value, size_t size)
{
    size_t key_length = strlen(key);
    if (key_length == 0 || size == 0)
        return false;
    size_t at = 0;
    for (;; at++) {
        if (at + key_length >= length)
            return false;
        if (memcmp(text + at, key, key_length) == 0)
            break;
    }
    at += key_length;
    while (at < length && is_c_space(text[at]))
        at++;
    if (at >= length || text[at] != '"')
        return false;
    at++;
    size_t copied = 0;
    while (at < length && text[at] != '"' && copied < size - 1)
        value[copied++] = (char)text[at++];
    value[copied] = '\0';
    return true;
}
