// Opening a zip archive by the engine's spelling of its path.
#include <errno.h>
#include <stdio.h>

#include "platform/archive_open.h"
#include "platform/file_system.h"
#include "platform/path_encoding.h"

zip_t *open_archive(const char *path, int flags, int *error)
{
    return zip_open(utf8_of_engine_text(path).c_str(), flags, error);
}

zip_t *open_archive_for_reading(const char *path, int flags, int *error)
{
    FILE *file = open_file_for_reading(path);
    if (file == NULL) {
        *error = ZIP_ER_OPEN;
        return NULL;
    }
    zip_error_t opening;
    zip_error_init(&opening);
    // The source owns the file from here: freeing it closes the file.
    zip_source_t *source = zip_source_filep_create(file, 0, -1, &opening);
    zip_t *archive = source != NULL ? zip_open_from_source(source, flags | ZIP_RDONLY, &opening) : NULL;
    if (source == NULL)
        fclose(file);
    else if (archive == NULL)
        zip_source_free(source);
    *error = zip_error_code_zip(&opening);
    zip_error_fini(&opening);
    return archive;
}
