// "uninstall <folder>": the folder back as it was before the add-on's first install.
#include <stdio.h>

#include "cli/cli.h"
#include "install/install.h"
#include "payload/payload.h"

const char kept_changed_line[] = "kept, changed since the install: %s\n";

static void print_lines(const char *format, const std::vector<std::string> &paths)
{
    for (const std::string &path : paths)
        printf(format, path.c_str());
}

int uninstall_command(int argc, char **argv)
{
    if (argc != 1 || skip_prefix(argv[0], "--") != NULL)
        return usage();
    char folder[PATH_SIZE];
    if (folder_argument(argv[0], folder) != 0)
        return 1;
    uninstall_outcome outcome;
    int undone = uninstall_addon(folder, outcome);
    print_lines(kept_changed_line, outcome.changed);
    print_lines("kept, made after the install: %s\n", outcome.made);
    print_lines("not removed: %s\n", outcome.left);
    print_lines("not restored: %s\n", outcome.unrestored);
    fflush(stdout);
    if (undone != 0) {
        print_failure();
        return 1;
    }
    size_t kept = outcome.changed.size() + outcome.made.size();
    if (kept == 0)
        printf("The Arduino folder is as it was before the add-on.\n");
    else
        printf("The add-on is removed; the %d %s kept because you changed or made %s.\n", (int)kept,
               kept == 1 ? "file named above is" : "files named above are", kept == 1 ? "it" : "them");
    return fflush(stdout) == 0 ? 0 : 1;
}
