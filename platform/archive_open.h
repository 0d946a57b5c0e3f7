// Opening a zip archive by one of the program's own paths.
#pragma once
#include <zip.h>

// zip_open for reading, of a path as the C runtime takes it (links followed, as the system does),
// read through a buffer of its own.
zip_t *open_archive(const char *path, int flags, int *error);

// zip_open for reading only, the archive opened as open_file_for_reading opens a file: never
// through a link, and inside a confined run never through one at any level. error takes
// ZIP_ER_OPEN when the file cannot be opened, with the system's reason in errno.
zip_t *open_archive_for_reading(const char *path, int flags, int *error);
