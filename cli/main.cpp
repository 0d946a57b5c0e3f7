// vantorix_cli: checks a build's payload and, later, installs without the window.
#include <stdio.h>
#include <string.h>

#include "cli/cli.h"

int main(int argc, char **argv)
{
    if (argc >= 2 && strcmp(argv[1], "list") == 0)
        return list_command(argc - 2, argv + 2);
    return usage();
}
