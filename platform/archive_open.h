// Opening a zip archive by one of the program's own paths.
#pragma once
#include <zip.h>

// zip_open for reading, of a path as the C runtime takes it (links followed, as the system does),
// read through a buffer of its own.
zip_t *open_archive(const char *path, int flags, int *error);
