// "detect <folder>": the supported release that the folder holds, as its payload directory's name.
#include <stdio.h>

#include "cli/cli.h"
#include "recognize/recognize.h"

int detect_command(int argc, char **argv)
{
    if (argc != 1)
        return usage();
    char folder[PATH_SIZE];
    if (folder_argument(argv[0], folder) != 0 || recognise_folder(folder) != 0)
        return 1;
    printf("%s\n", version_prefix);
    return fflush(stdout) == 0 ? 0 : 1;
}
