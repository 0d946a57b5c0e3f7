// Opening a zip archive by one of the program's own paths.
#pragma once
#include <zip.h>

// zip_open for a path as the C runtime takes it. On Windows that is the ANSI code page, while
// libzip reads a narrow path as UTF-8: there the path is converted first.
zip_t *open_archive(const char *path, int flags, int *error);
