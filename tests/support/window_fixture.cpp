// The program-wide window of the GUI tests, and the home folder it is built with.
#include <stdlib.h>

#include "tests/support/temp_folder.h"
#include "tests/support/window_fixture.h"
#include "ui/ui.h"

void use_home(const std::string &home)
{
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
}

const std::string &empty_home()
{
    static temp_folder home;
    return home.path();
}

bool build_window_once(const std::string &home)
{
    static bool built;
    if (built)
        return false;
    built = true;
    use_home(home);
    build_main_window();
    return true;
}
