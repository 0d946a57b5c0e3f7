// The driver page's controller: which state the page shows after the check, and its buttons' work.
#include <stdio.h>
#include <string>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Wizard.H>

#include "driver/driver.h"
#include "install/install.h"
#include "platform/is_admin.h"
#include "platform/serial_ports.h"
#include "ui/ui.h"

int driver_check_ran, driver_done;

// What the first check found, which later arrivals show again.
static driver_outcome checked_outcome;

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

static const char in_windows_text[] =
    "Windows includes the USB Serial driver.\n\n"
    "Nothing needs to be installed: just click \"Next\".";

static const char needs_64_bit_text[] =
    "This 32-bit installer cannot install the USB Serial driver on 64-bit Windows.\n\n"
    "Please run the 64-bit installer instead, or click \"Skip Driver Install\" to go on without the driver.";

static const char needs_signed_text[] =
    "Windows 8 and 8.1 install only a USB Serial driver signed by its vendor, and this installer's driver "
    "is not signed.\n\n"
    "Ask the vendor of your board for a signed driver, or click \"Skip Driver Install\" to go on without it.";

static const char in_linux_text[] = "Linux includes the USB Serial driver: nothing needs to be installed.\n\n";
static const char may_open_ports_text[] = "This user may open the boards' serial ports.  Just click \"Next\".";
// Followed by the group, the group again and the user.
static const char may_not_open_ports_text[] =
    "To open the boards' serial ports, this user must be in the group \"%s\".  Run this command, then log "
    "in again:\n\n    sudo usermod -a -G %s %s";

// Followed by the reason.
static const char not_checked_text[] = "The USB Serial driver could not be checked:\n\n%s\n\n"
                                       "Click \"Skip Driver Install\" to go on without it.";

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

// Nothing to install: Next goes on.
static void show_in_windows()
{
    driver_message_box->align(FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    show_message(in_windows_text);
    driver_next_button->activate();
    activate_back_and_cancel();
    driver_skip_button->hide();
    driver_update_button->hide();
    driver_next_button->callback(next_callback);
}

// Nothing to install, and whether this user may open the ports; Next goes on either way.
static void show_in_linux()
{
    std::string group, user;
    char text[1024];
    int length = snprintf(text, sizeof text, "%s", in_linux_text);
    if (may_open_serial_ports(group, user))
        snprintf(text + length, sizeof text - length, "%s", may_open_ports_text);
    else
        snprintf(text + length, sizeof text - length, may_not_open_ports_text, group.c_str(), group.c_str(),
                 user.c_str());
    show_message(text);
    driver_next_button->activate();
    activate_back_and_cancel();
    driver_skip_button->hide();
    driver_update_button->hide();
    driver_next_button->callback(next_callback);
}

// Nothing this program can install: only Skip goes on, as for a user who is no administrator.
static void show_cannot_install(const char *text)
{
    driver_skip_button->show();
    driver_skip_button->activate();
    driver_update_button->hide();
    show_message(text);
    driver_next_button->deactivate();
    activate_back_and_cancel();
}

static void show_not_checked()
{
    char text[2048];
    snprintf(text, sizeof text, not_checked_text, error_text);
    show_cannot_install(text);
}

static void show_outcome(driver_outcome outcome)
{
    switch (outcome) {
    case DRIVER_IN_WINDOWS:
        show_in_windows();
        break;
    case DRIVER_NEEDS_64_BIT:
        show_cannot_install(needs_64_bit_text);
        break;
    case DRIVER_NEEDS_SIGNED:
        show_cannot_install(needs_signed_text);
        break;
    case DRIVER_NOT_CHECKED:
        show_not_checked();
        break;
    case DRIVER_INSTALLED:
        show_installed();
        break;
    case DRIVER_NEEDS_INSTALLING:
        show_needs_installing();
        break;
    }
}

// Staging and checking may take minutes on Windows: they run once per run, on the first arrival.
// A check that could stage nothing has not run: the next arrival tries again.
void driver_check(void *)
{
    // The user may have been added to the ports' group since the last arrival: asked anew.
    if (system_includes_usb_serial()) {
        show_in_linux();
        return;
    }
    if (driver_done) {
        show_installed();
        return;
    }
    if (driver_check_ran) {
        show_outcome(checked_outcome);
        return;
    }
    driver_outcome outcome = check_driver();
    if (outcome != DRIVER_NOT_CHECKED) {
        driver_check_ran = 1;
        checked_outcome = outcome;
    }
    if (outcome == DRIVER_INSTALLED)
        driver_done = 1;
    show_outcome(outcome);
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
