// Opening a zip archive by the engine's spelling of its path.
#include "platform/archive_open.h"
#include "platform/path_encoding.h"

zip_t *open_archive(const char *path, int flags, int *error)
{
    return zip_open(utf8_of_engine_text(path).c_str(), flags, error);
}
