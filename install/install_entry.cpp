// Where each payload entry goes in the Arduino folder: the first rule its name passes decides.
#include <stdio.h>
#include <string.h>

#include "install/install.h"
#include "payload/payload.h"
#include "recognize/recognize.h"

int wrote_program_file;
int entry_outcome;

// The name after version_prefix and then, or null when the name does not begin with both.
static const char *after_release(const char *name, const char *then)
{
    return has_version_prefix(name) ? skip_prefix(name + version_prefix_len, then) : NULL;
}

// Each test gives the part of the name that its rule works on, or null when the rule does not apply.

static const char *other_release(const char *name)
{
    return name[0] >= '0' && name[0] <= '9' && !has_version_prefix(name) ? name : NULL;
}

static const char *driver_description(const char *name)
{
    return has_suffix(name, ".inf") ? name : NULL;
}

static const char *board_list(const char *name)
{
    const char *rest = after_release(name, "/boards.txt");
    return rest != NULL && *rest == '\0' ? name : NULL;
}

// The add-on's programs and every helper file named like one; an application bundle keeps its
// inner paths.
static const char *program(const char *name)
{
    static const char *const prefixes[] = {"zorbel_reboot", "zorbel_restart", "zorbel_post_compile",
                                           "zorbel_gateway", "volcraft",      "zorbel.app/"};
    for (const char *prefix : prefixes)
        if (skip_prefix(name, prefix) != NULL)
            return name;
    return strcmp(name, "zorbel") == 0 || strcmp(name, "zorbel.exe") == 0 ? name : NULL;
}

// Anywhere below the release's directory, its own libraries and WINDOWS/ included.
static const char *java_source(const char *name)
{
    const char *rest = after_release(name, "/");
    return rest != NULL && has_suffix(name, ".java") ? rest : NULL;
}

static const char *keyword_list(const char *name)
{
    const char *rest = after_release(name, "/keywords.txt");
    return rest != NULL && *rest == '\0' ? "keywords.txt" : NULL;
}

static const char *jar_class(const char *name)
{
    const char *rest = after_release(name, "/WINDOWS/");
    return rest != NULL && has_suffix(name, ".class") ? rest : NULL;
}

// The release's recognition and location files, its jar's manifest: the installer's own.
static const char *release_windows_file(const char *name)
{
    return after_release(name, "/WINDOWS/");
}

static const char *core_file(const char *name)
{
    return skip_prefix(name, "cores/");
}

static const char *release_library_file(const char *name)
{
    return after_release(name, "/libraries/");
}

static const char *example(const char *name)
{
    return skip_prefix(name, "examples/");
}

static const char *release_example(const char *name)
{
    return after_release(name, "/examples/");
}

static const char *optional_library_file(const char *name)
{
    return skip_prefix(name, "libraries/");
}

static const char *any_name(const char *name)
{
    return name;
}

// Each action gets its rule's location key (or null), the folder, the entry and the part of
// its name its test gave.

static int written(int result)
{
    if (result == 0)
        entry_outcome = ENTRY_WRITTEN;
    return result;
}

static int skip(const char *, const char *, int, const char *)
{
    return 0;
}

static int merge(const char *, const char *arduino_dir, int index, const char *)
{
    return written(merge_board_list(arduino_dir, index));
}

static int write_below(const char *key, const char *arduino_dir, int index, const char *relative)
{
    const char *subdir = required_location(key);
    if (subdir == NULL)
        return -1;
    return written(write_entry(arduino_dir, subdir, relative, index));
}

static int write_program(const char *key, const char *arduino_dir, int index, const char *relative)
{
    wrote_program_file = 1;
    return write_below(key, arduino_dir, index, relative);
}

// Java sources go below the folder's own "src/", which no location names.
static int write_source(const char *, const char *arduino_dir, int index, const char *relative)
{
    return written(write_entry(arduino_dir, "src/", relative, index));
}

static int patch_class(const char *, const char *arduino_dir, int index, const char *member)
{
    wrote_program_file = 1;
    return written(patch_archive_entry(arduino_dir, index, member));
}

// A core entry of 28 bytes that begins with this text removes the file it names.
static const char deletion_marker[] = "// this file no longer used";

static int delete_core_file(const char *arduino_dir, const char *cores, const char *relative)
{
    char path[INSTALL_PATH_SIZE];
    if (join_path(path, arduino_dir, cores, relative) != 0)
        return -1;
    FILE *file = fopen(path, "rb");
    if (file == NULL)
        return 0;
    fclose(file);
    if (remove(path) != 0) {
        set_error("Unable to delete \"%s%s\".", cores, relative);
        return -1;
    }
    entry_outcome = ENTRY_DELETED;
    return 0;
}

static int place_core_file(const char *key, const char *arduino_dir, int index, const char *relative)
{
    const char *cores = required_location(key);
    if (cores == NULL)
        return -1;
    if (payload_size[index] == sizeof deletion_marker &&
        memcmp(payload_data[index], deletion_marker, sizeof deletion_marker - 1) == 0)
        return delete_core_file(arduino_dir, cores, relative);
    const char *slash = strrchr(relative, '/');
    if (slash == NULL) {
        set_error("The core file \"%s\" lies in no core's directory below \"cores/\".", payload_name[index]);
        return -1;
    }
    char path[INSTALL_PATH_SIZE], subdir[INSTALL_PATH_SIZE];
    if (join_path(path, arduino_dir, cores, relative) != 0)
        return -1;
    // Fits: it is a part of the path just built.
    size_t cores_length = strlen(cores), directory_length = (size_t)(slash - relative) + 1;
    memcpy(subdir, cores, cores_length);
    memcpy(subdir + cores_length, relative, directory_length);
    subdir[cores_length + directory_length] = '\0';
    return written(write_entry(arduino_dir, subdir, slash + 1, index));
}

// Descriptions and pictures directly below "libraries/" are the libraries page's, not files to install.
static int place_optional_library_file(const char *key, const char *arduino_dir, int index, const char *relative)
{
    char library[256];
    if (!optional_library_of(payload_name[index], library) || !library_selected(library))
        return 0;
    return write_below(key, arduino_dir, index, relative);
}

struct placement_rule {
    const char *(*applies)(const char *name);
    int (*place)(const char *key, const char *arduino_dir, int index, const char *rest);
    const char *key;
};

// In this order: the first rule that applies decides.
static const placement_rule rules[] = {
    {other_release, skip, NULL},
    {driver_description, skip, NULL},
    {board_list, merge, NULL},
    {program, write_program, "TOOL_SUBDIR"},
    {java_source, write_source, NULL},
    {keyword_list, write_below, "KEYWORDS_SUBDIR"},
    {jar_class, patch_class, NULL},
    {release_windows_file, skip, NULL},
    {core_file, place_core_file, "CORES_SUBDIR"},
    {release_library_file, write_below, "LIBRARY_SUBDIR"},
    {example, write_below, "EXAMPLES_SUBDIR"},
    {release_example, write_below, "EXAMPLES_SUBDIR"},
    {optional_library_file, place_optional_library_file, "LIBRARY_SUBDIR"},
    {any_name, skip, NULL},
};

int install_entry(const char *arduino_dir, int index)
{
    wrote_program_file = 0;
    entry_outcome = ENTRY_SKIPPED;
    if (index < 0 || index >= PAYLOAD_COUNT)
        return -1;
    const char *name = payload_name[index];
    for (const placement_rule &rule : rules) {
        const char *rest = rule.applies(name);
        if (rest != NULL)
            return rule.place(rule.key, arduino_dir, index, rest);
    }
    return 0;
}
