// Opening a zip archive by the engine's spelling of its path.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/archive_open.h"

// The archive from bytes of malloc's, which it owns from here. Returns it, or null with error.
static zip_t *open_from_bytes(void *bytes, size_t size, int flags, int *error)
{
    zip_error_t opening;
    zip_error_init(&opening);
    // An empty buffer is not the source's to free: libzip keeps no data for it.
    if (size == 0) {
        free(bytes);
        bytes = NULL;
    }
    zip_source_t *source = zip_source_buffer_create(bytes, size, bytes != NULL ? 1 : 0, &opening);
    zip_t *archive = source != NULL ? zip_open_from_source(source, flags | ZIP_RDONLY, &opening) : NULL;
    if (source == NULL)
        free(bytes);
    else if (archive == NULL)
        zip_source_free(source);
    *error = zip_error_code_zip(&opening);
    zip_error_fini(&opening);
    return archive;
}

zip_t *open_archive(const char *path, int flags, int *error)
{
    // The C runtime takes the engine's spelling of a path as it is; links are followed. The
    // archive is read whole, once: libzip reads its directory in small steps, seeking before each.
    // Only a regular file: opening a FIFO would wait for a writer for good.
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) {
        *error = errno == ENOENT ? ZIP_ER_NOENT : ZIP_ER_OPEN;
        return NULL;
    }
    FILE *file = fopen(path, "rb");
    if (file == NULL) {
        *error = errno == ENOENT ? ZIP_ER_NOENT : ZIP_ER_OPEN;
        return NULL;
    }
    long size = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
    void *bytes = size >= 0 && fseek(file, 0, SEEK_SET) == 0 ? malloc(size > 0 ? (size_t)size : 1) : NULL;
    bool read = bytes != NULL && fread(bytes, 1, (size_t)size, file) == (size_t)size;
    fclose(file);
    if (!read) {
        free(bytes);
        *error = bytes == NULL && size >= 0 ? ZIP_ER_MEMORY : ZIP_ER_READ;
        return NULL;
    }
    return open_from_bytes(bytes, (size_t)size, flags, error);
}
