// "locate <folder> <KEY>": where the installer puts what KEY names, for the folder's release.
#include <stdio.h>

#include "cli/cli.h"
#include "recognize/recognize.h"

int locate_command(int argc, char **argv)
{
    if (argc != 2)
        return usage();
    char folder[PATH_SIZE];
    if (folder_argument(argv[0], folder) != 0 || recognise_folder(folder) != 0)
        return 1;
    const char *value = location_value(argv[1]);
    if (value == NULL) {
        fprintf(stderr, "no location \"%s\" for Arduino %s\n", argv[1], version_prefix);
        return 1;
    }
    printf("%s\n", value);
    return fflush(stdout) == 0 ? 0 : 1;
}
