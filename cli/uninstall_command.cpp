// "uninstall <folder>": the folder back as it was before the add-on's first install.
#include <stdio.h>

#include "cli/cli.h"
#include "install/install.h"
#include "payload/payload.h"

const char folder_restored_text[] = "The Arduino folder is as it was before the add-on.";

int uninstall_and_report(const char *folder)
{
    std::vector<std::string> kept;
    if (uninstall_addon(folder, kept) != 0) {
        print_failure();
        return -1;
    }
    for (const std::string &path : kept)
        printf("kept, changed since the install: %s\n", path.c_str());
    printf("%s\n", folder_restored_text);
    return fflush(stdout) == 0 ? 0 : -1;
}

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
    // The uninstall program and the folder it leaves are the folder's too: confined with it.
    int status = uninstall_and_report(folder) != 0 ? 1 : 0;
    if (status == 0 && unregister_uninstall_entry(folder) != 0) {
        print_failure();
        status = 1;
    }
    end_run_confinement();
    return status;
}
