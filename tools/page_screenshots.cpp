// vantorix_page_screenshots <folder>: a PNG of each of the six pages as the real window draws them.
#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_draw.H>
#include <stdio.h>
#include <string>

#include "tools/png_file.h"
#include "ui/ui.h"

// Lets the window be mapped and drawn; there is no event that says a page is on screen.
static void settle()
{
    for (int i = 0; i < 10; i++)
        Fl::wait(0.03);
    Fl::flush();
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: vantorix_page_screenshots <folder>\n");
        return 2;
    }
    build_main_window();
    main_window->show();
    Fl_Group *pages[] = {welcome_page, driver_page, folder_page, libraries_page, copy_page, finished_page};
    const char *names[] = {"1-welcome", "2-driver", "3-folder", "4-libraries", "5-copy", "6-finished"};
    int status = 0;
    for (int i = 0; i < 6; i++) {
        setup_wizard->value(pages[i]);
        settle();
        main_window->make_current();
        unsigned char *rgb = fl_read_image(NULL, 0, 0, main_window->w(), main_window->h());
        std::string path = std::string(argv[1]) + "/" + names[i] + ".png";
        if (rgb == NULL || write_rgb_png(path.c_str(), main_window->w(), main_window->h(), rgb) != 0)
            status = 1;
        else
            printf("%s\n", path.c_str());
        delete[] rgb;
    }
    return status;
}
