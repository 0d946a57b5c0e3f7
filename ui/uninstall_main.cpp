// The uninstall program: "<folder>" asks in a window, "--quiet <folder>" removes without one.
#include <stdio.h>
#include <string.h>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "cli/cli.h"
#include "install/install.h"
#include "install/program_hooks.h"
#include "payload/payload.h"
#include "platform/time_zone.h"
#include "platform/uninstall_entry.h"
#include "ui/uninstall.h"

// The engine's hook: the uninstall goes by the record alone and places no library.
bool library_selected(const char *)
{
    return false;
}

// Once the folder is back, the program beside its record and the system's entry go too; the
// program that started this copy has the status by then, as its file must be gone first.
static int finish(int status)
{
    release_starter(status);
    if (status == 0 && unregister_uninstall_entry(uninstall_dir) != 0) {
        print_failure();
        uninstall_failure = UNINSTALL_WRITE_FAILED;
        return uninstall_exit_status(-1);
    }
    return status;
}

int main(int argc, char **argv)
{
    settle_time_zone();
    int copy_status = run_from_temporary_copy(&argc, &argv);
    if (copy_status >= 0)
        return copy_status;
    bool quiet = argc == 3 && strcmp(argv[1], "--quiet") == 0;
    if (argc != (quiet ? 3 : 2) || (!quiet && skip_prefix(argv[1], "--") != NULL)) {
        fprintf(stderr, "usage: uninstall [--quiet] <Arduino folder>\n");
        return finish(UNINSTALL_USAGE);
    }
    if (folder_argument(argv[argc - 1], uninstall_dir) != 0)
        return finish(UNINSTALL_USAGE);
    if (quiet)
        return finish(uninstall_exit_status(uninstall_and_report(uninstall_dir)));
    build_uninstall_window();
    uninstall_window->show();
    Fl::run();
    return finish(uninstall_status);
}
