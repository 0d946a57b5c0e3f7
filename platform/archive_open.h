// Opening a zip archive by one of the program's own paths.
#pragma once
#include <zip.h>

// zip_open for a path as the C runtime takes it. libzip reads a narrow path as UTF-8 on Windows,
// where the C runtime's is in the ANSI code page: there the path is converted first.
zip_t *open_archive(const char *path, int flags, int *error);
