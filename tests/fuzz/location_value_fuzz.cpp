// Fuzzes the location lookup over a location file from the input, against a plain rewrite of
// its rule: a key's first occurrence, blanks, then the text up to the next quote.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "recognize/recognize.h"
#include "tests/fuzz/fuzz_payload.h"

static const char *const keys[] = {"TOOL_SUBDIR", "LIBRARY_SUBDIR", "CORES_SUBDIR", "KEYWORDS_SUBDIR",
                                   "EXAMPLES_SUBDIR", "BOARDS_SUBDIR", "ARDUINO_JAR_FILE", "R", "\""};

static bool expected_value(const std::string &text, const std::string &key, std::string &value)
{
    size_t at = text.find(key);
    if (at == std::string::npos)
        return false;
    at += key.size();
    while (at < text.size() && strchr(" \t\n\v\f\r", text[at]) != NULL && text[at] != '\0')
        at++;
    if (at >= text.size() || text[at] != '"')
        return false;
    size_t end = text.find('"', at + 1);
    value = text.substr(at + 1, (end == std::string::npos ? text.size() : end) - at - 1).substr(0, 255);
    // The value is handed out as C text, which ends at a NUL byte.
    value = value.substr(0, value.find('\0'));
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        fuzz_payload_set(0, "fz/WINDOWS/directory_criteria.txt", NULL, 0);
        if (!detect_version(fuzz_work_dir().c_str()))
            abort();
        ready = true;
    }
    // A copy of exactly the input's size, so that reading past the entry is caught.
    unsigned char *text = (unsigned char *)malloc(size > 0 ? size : 1);
    if (size > 0)
        memcpy(text, data, size);
    fuzz_payload_set(1, "fz/WINDOWS/locations.txt", text, size);
    std::string copy((const char *)data, size);
    for (const char *key : keys) {
        const char *value = location_value(key);
        std::string expected;
        bool found = expected_value(copy, key, expected);
        if (found != (value != NULL) || (found && expected != value)) {
            fprintf(stderr, "location_value(\"%s\") differs from the rule\n", key);
            abort();
        }
    }
    free(text);
    return 0;
}
