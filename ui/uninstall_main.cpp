// The uninstall program: "<folder>" asks in a window, "--quiet <folder>" removes without one.
#include <stdio.h>
#include <string.h>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "cli/cli.h"
#include "install/program_hooks.h"
#include "payload/payload.h"
#include "platform/time_zone.h"
#include "ui/uninstall.h"

// The engine's hook: the uninstall goes by the record alone and places no library.
bool library_selected(const char *)
{
    return false;
}

int main(int argc, char **argv)
{
    settle_time_zone();
    bool quiet = argc == 3 && strcmp(argv[1], "--quiet") == 0;
    if (argc != (quiet ? 3 : 2) || (!quiet && skip_prefix(argv[1], "--") != NULL)) {
        fprintf(stderr, "usage: uninstall [--quiet] <Arduino folder>\n");
        return UNINSTALL_USAGE;
    }
    if (folder_argument(argv[argc - 1], uninstall_dir) != 0)
        return UNINSTALL_USAGE;
    if (quiet)
        return uninstall_exit_status(uninstall_and_report(uninstall_dir));
    build_uninstall_window();
    uninstall_window->show();
    Fl::run();
    return uninstall_status;
}
