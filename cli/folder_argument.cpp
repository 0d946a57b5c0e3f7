// A folder from the command line, in the form recognition takes (ending in "/" unless empty),
// and whether it holds a supported release.
#include <stdio.h>
#include <string.h>

#include "cli/cli.h"
#include "recognize/recognize.h"

int folder_argument(const char *text, char folder[PATH_SIZE])
{
    size_t length = strlen(text);
    bool needs_slash = length > 0 && text[length - 1] != '/';
    if (length + (needs_slash ? 1 : 0) > PATH_SIZE - 1) {
        fprintf(stderr, "folder name too long: at most 259 characters with the closing \"/\"\n");
        return -1;
    }
    memcpy(folder, text, length);
    if (needs_slash)
        folder[length++] = '/';
    folder[length] = '\0';
    return 0;
}

int recognise_folder(const char *folder)
{
    if (detect_version(folder))
        return 0;
    fprintf(stderr, "not a supported Arduino folder\n");
    return -1;
}
