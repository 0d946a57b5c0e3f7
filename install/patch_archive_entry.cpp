// Putting one of the add-on's class files into the editor's jar, added or replacing the release's.
#include <errno.h>
#include <string.h>
#include <zip.h>

#include <string>

#include "install/install.h"
#include "install/placement.h"
#include "install/safe_write.h"
#include "payload/payload.h"

// Whether another member than the one at found has the same name. Replacing one of two leaves
// the other in the jar, and Java's reader takes the last of them.
static bool named_twice(zip_t *archive, zip_int64_t found, const char *member)
{
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; i++) {
        const char *name = i == found ? NULL : zip_get_name(archive, (zip_uint64_t)i, 0);
        if (name != NULL && strcmp(name, member) == 0)
            return true;
    }
    return false;
}

int patch_archive_entry(const char *arduino_dir, const char *jar, const char *member, int index)
{
    char path[PATH_SIZE];
    if (join_path(path, arduino_dir, jar, "") != 0)
        return -1;
    int error;
    zip_t *archive = open_archive_for_change(path, &error);
    if (archive == NULL) {
        set_error("Unable to open file \"%s\".", jar);
        return -1;
    }
    // The bytes are the program's own: the library must never free them.
    zip_source_t *source = zip_source_buffer(archive, payload_data[index], payload_size[index], 0);
    if (source == NULL) {
        zip_discard(archive);
        set_error("Error decompression allocating buffer.");
        return -1;
    }
    zip_int64_t found = zip_name_locate(archive, member, 0);
    // The jar is written anew only for a class it does not hold yet as the add-on's.
    std::string bytes;
    if (found >= 0 && !named_twice(archive, found, member) && read_jar_member(archive, member, bytes) &&
        equals_entry(bytes, index)) {
        zip_source_free(source);
        zip_discard(archive);
        entry_outcome = ENTRY_UNCHANGED;
        return 0;
    }
    const char *verb = found < 0 ? "adding" : "replacing";
    int changed;
    if (found < 0)
        changed = zip_file_add(archive, member, source, 0) < 0 ? -1 : 0;
    else if (named_twice(archive, found, member))
        changed = -1;
    else
        changed = zip_file_replace(archive, (zip_uint64_t)found, source, 0);
    if (changed != 0) {
        // A source the archive did not take stays ours to free.
        zip_source_free(source);
        zip_discard(archive);
        set_error("Unable to write to \"%s\", %s object \"%s\".", jar, verb, member);
        return -1;
    }
    if (close_changed_archive(archive) != 0) {
        set_system_error(errno, "Unable to write changes to \"%s\", %s object \"%s\".", jar, verb, member);
        return -1;
    }
    return 0;
}
