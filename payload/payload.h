// The compiled-in payload: every file the installer writes or shows.
#pragma once
#include <stdint.h>

// Three parallel tables, one row per entry, generated at build time from the payload list.
// Contents carry no terminator: every reader bounds itself by payload_size.
extern const int PAYLOAD_COUNT;
extern const char *const payload_name[];
extern const uint32_t payload_size[];
extern const unsigned char *const payload_data[];

// Each supported release's recognition file is named "<release>" + this: the mark of a release
// for recognition, the welcome page's list and the generator alike.
inline constexpr char recognition_file_suffix[] = "/WINDOWS/directory_criteria.txt";

int payload_find(const char *name);
const char *supported_version_list();

// The text right after prefix when text begins with the whole prefix, else null.
const char *skip_prefix(const char *text, const char *prefix);
// True when text ends with the whole suffix.
bool has_suffix(const char *text, const char *suffix);
