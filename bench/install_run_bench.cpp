// The real install run in the window, from the Install click to the finished page, with the
// toolkit's event loop drawing between entries: wall time in seconds.
//   vantorix_install_run_bench [--shown]   (HOME's documents folder must be an Arduino folder of
//   the payload; --shown stops once the window is up, for the memory the install run adds)
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Browser.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_Wizard.H>
#include <chrono>
#include <stdio.h>
#include <string.h>

#include "install/install.h"
#include "platform/time_zone.h"
#include "ui/ui.h"

int main(int argc, char **argv)
{
    settle_time_zone();
    build_main_window();
    main_window->show();
    for (int i = 0; i < 20; i++)
        Fl::wait(0.01);
    if (!folder_next_button->active()) {
        fprintf(stderr, "the documents folder is not an Arduino folder of the payload: %s\n", arduino_dir);
        return 1;
    }
    if (argc > 1 && strcmp(argv[1], "--shown") == 0)
        return 0;
    setup_wizard->value(copy_page);
    library_browser->check_all();
    Fl::flush();
    auto start = std::chrono::steady_clock::now();
    install_button->do_callback();
    while (setup_wizard->value() != finished_page) {
        // Cancel comes back only on the error page.
        if (copy_cancel_button->active()) {
            fprintf(stderr, "the run failed: %s\n", error_text);
            return 1;
        }
        Fl::wait(1.0);
    }
    printf("%.4f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}
