// vantorix_cli: checks a build's payload and installs without the window.
#include <stdio.h>
#include <string.h>

#include "cli/cli.h"
#include "platform/time_zone.h"

int main(int argc, char **argv)
{
    settle_time_zone();
    if (argc >= 2 && strcmp(argv[1], "list") == 0)
        return list_command(argc - 2, argv + 2);
    if (argc >= 2 && strcmp(argv[1], "detect") == 0)
        return detect_command(argc - 2, argv + 2);
    if (argc >= 2 && strcmp(argv[1], "locate") == 0)
        return locate_command(argc - 2, argv + 2);
    if (argc >= 2 && strcmp(argv[1], "install") == 0)
        return install_command(argc - 2, argv + 2);
    if (argc >= 2 && strcmp(argv[1], "uninstall") == 0)
        return uninstall_command(argc - 2, argv + 2);
    if (argc >= 2 && strcmp(argv[1], "verify") == 0)
        return verify_command(argc - 2, argv + 2);
    if (argc >= 2 && strcmp(argv[1], "driver") == 0)
        return driver_command(argc - 2, argv + 2);
    return usage();
}
