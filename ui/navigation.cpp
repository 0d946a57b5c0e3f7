// The Back, Next and Cancel/Done buttons of every page.
#include <stdlib.h>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_Wizard.H>

#include "driver/driver.h"
#include "ui/ui.h"

// The check runs from a timeout so that the driver page is drawn before the long check starts.
static const double driver_check_delay = 0.02;

void next_callback(Fl_Widget *, void *)
{
    if (setup_wizard->value() == welcome_page)
        Fl::add_timeout(driver_check_delay, driver_check, NULL);
    setup_wizard->next();
}

void back_callback(Fl_Widget *, void *)
{
    if (setup_wizard->value() == folder_page)
        Fl::add_timeout(driver_check_delay, driver_check, NULL);
    setup_wizard->prev();
}

// Closing the window half way through the copy would leave the folder half installed.
void window_close_callback(Fl_Widget *, void *)
{
    if (!install_running)
        main_window->hide();
}

void exit_callback(Fl_Widget *, void *)
{
    exit(0);
}
