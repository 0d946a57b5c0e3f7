// Whether an install into a recognised folder would be refused before its first write, for the
// places that offer a folder before any run: the folder page and the command line's found folder.
#include "install/install.h"
#include "install/placement.h"

int check_install_allowed(const char *arduino_dir)
{
    if (confine_run(arduino_dir) != 0)
        return -1;
    // Every library: the libraries page comes after the folder is chosen.
    int checked = check_before_writing(arduino_dir, plan_install(EVERY_LIBRARY));
    end_run_confinement();
    return checked;
}
