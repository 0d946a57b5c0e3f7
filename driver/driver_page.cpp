// The driver page's controller: which state the page shows after the check, and its buttons' work.
#include <stdio.h>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Wizard.H>

#include "driver/driver.h"
#include "install/install.h"
#include "ui/ui.h"

int driver_check_ran, driver_done;

static const char installed_text[] = "USB Serial driver is installed.";

static const char administrator_text[] =
    "The USB Serial driver needs to be installed.\n\n"
    "Just click \"Next\" to install it.\n\n\n"
    "The UNSIGNED DRIVER warning is normal.\n"
    "Click \"Continue Anyway\" to complete installation.";

static const char not_administrator_text[] =
    "The USB Serial driver needs to be installed.\n\n"
    "You must run this installer with Administrator access.  "
    "On Windows 7 or Vista, right click on this program and choose \"Run as administrator\".  "
    "On XP, right click and \"Run as...\" and select Administrator.";

// FLTK repaints a widget whose label changes only when asked to, and the page is on screen.
// An error names the staged INF, in the user's temporary folder.
static void show_message(const char *text)
{
    static char message[2 * 512];
    literal_label(message, sizeof message, text);
    driver_message_box->label(message);
    driver_message_box->redraw();
}

static void activate_back_and_cancel()
{
    driver_back_button->activate();
    driver_cancel_button->activate();
}

static void show_needs_installing()
{
    driver_skip_button->show();
    driver_skip_button->activate();
    if (is_admin()) {
        show_message(administrator_text);
        driver_next_button->activate();
        activate_back_and_cancel();
        driver_next_button->callback(install_driver_callback);
        driver_next_button->take_focus();
    } else {
        show_message(not_administrator_text);
        driver_next_button->deactivate();
        activate_back_and_cancel();
    }
}

static void show_installed()
{
    driver_message_box->align(FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    show_message(installed_text);
    driver_next_button->activate();
    activate_back_and_cancel();
    driver_skip_button->hide();
    driver_update_button->show();
    if (is_admin())
        driver_update_button->activate();
    driver_next_button->callback(next_callback);
}

// Staging and checking may take minutes on Windows: they run once per run, on the first arrival.
void driver_check(void *)
{
    if (driver_done) {
        show_installed();
        return;
    }
    if (driver_check_ran) {
        show_needs_installing();
        return;
    }
    stage_driver_infs();
    int missing = count_missing_infs();
    driver_check_ran = 1;
    if (missing == 0) {
        driver_done = 1;
        show_installed();
    } else {
        show_needs_installing();
    }
}

void skip_driver_callback(Fl_Widget *, void *)
{
    driver_next_button->activate();
    activate_back_and_cancel();
    driver_next_button->callback(next_callback);
    setup_wizard->next();
}

void update_driver_callback(Fl_Widget *, void *)
{
    char text[1024];
    snprintf(text, sizeof text, "%s\n\n%d devices updated", installed_text, update_all_devices());
    driver_message_box->copy_label(text);
    driver_message_box->redraw();
}

// A failure leaves Next as it is: pressing it again retries the INFs still missing.
void install_driver_callback(Fl_Widget *, void *)
{
    if (install_missing_infs() != 0) {
        show_message(error_text);
        return;
    }
    driver_done = 1;
    setup_wizard->next();
}
