// The installer's entry point: the command line goes to the toolkit's window start-up.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "platform/time_zone.h"
#include "ui/ui.h"

int main(int argc, char **argv)
{
    settle_time_zone();
    build_main_window();
    main_window->show(argc, argv);
    main_window_handle = native_window_handle(main_window);
    return Fl::run();
}
