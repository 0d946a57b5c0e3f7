// Opening a zip archive on Windows: the program's paths are in the ANSI code page, as fopen and
// the "A" calls take them (UTF-8 where the manifest's code page applies), and libzip takes UTF-8.
#include <stdlib.h>
#include <windows.h>

#include "platform/archive_open.h"

// The path's characters as UTF-8, in memory the caller frees; null when it does not convert.
// Bytes the code page lacks become what the "A" calls make of them too.
static char *utf8_of_ansi(const char *path)
{
    int wide_size = MultiByteToWideChar(CP_ACP, 0, path, -1, NULL, 0);
    if (wide_size <= 0)
        return NULL;
    wchar_t *wide = (wchar_t *)malloc((size_t)wide_size * sizeof(wchar_t));
    if (wide == NULL)
        return NULL;
    char *utf8 = NULL;
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, wide_size) == wide_size) {
        int utf8_size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, NULL, 0, NULL, NULL);
        if (utf8_size > 0 && (utf8 = (char *)malloc((size_t)utf8_size)) != NULL &&
            WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, utf8_size, NULL, NULL) != utf8_size) {
            free(utf8);
            utf8 = NULL;
        }
    }
    free(wide);
    return utf8;
}

zip_t *open_archive(const char *path, int flags, int *error)
{
    char *utf8 = utf8_of_ansi(path);
    if (utf8 == NULL) {
        *error = ZIP_ER_OPEN;
        return NULL;
    }
    zip_t *archive = zip_open(utf8, flags, error);
    free(utf8);
    return archive;
}
