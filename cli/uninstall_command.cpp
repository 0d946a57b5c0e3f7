// "uninstall <folder>": the folder back as it was before the add-on's first install.
#include <stdio.h>

#include "cli/cli.h"
#include "install/install.h"
#include "payload/payload.h"

int uninstall_command(int argc, char **argv)
{
    if (argc != 1 || skip_prefix(argv[0], "--") != NULL)
        return usage();
    char folder[PATH_SIZE];
    if (folder_argument(argv[0], folder) != 0)
        return 1;
    if (confine_run(folder) != 0) {
        print_failure();
        return 1;
    }
    std::vector<std::string> kept;
    int undone = uninstall_addon(folder, kept);
    end_run_confinement();
    if (undone != 0) {
        print_failure();
        return 1;
    }
    for (const std::string &path : kept)
        printf("kept, changed since the install: %s\n", path.c_str());
    printf("The Arduino folder is as it was before the add-on.\n");
    return fflush(stdout) == 0 ? 0 : 1;
}
