// The uninstall window: the question, Remove and Cancel, a progress bar, then what was done.
#include <string>
#include <vector>
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Window.H>

#include "cli/cli.h"
#include "install/install.h"
#include "payload/png_image.h"
#include "ui/ui.h"
#include "ui/uninstall.h"

Fl_Window *uninstall_window;
Fl_Box *uninstall_message_box;
Fl_Progress *uninstall_progress;
Fl_Button *remove_button, *uninstall_cancel_button;
Fl_Check_Button *remove_driver_button;
char uninstall_dir[PATH_SIZE];
int uninstall_status = EXIT_CANCELLED;

static const char driver_stays_text[] = "The USB Serial driver stays installed.";

// The exit status of each of the engine's reasons, in the order of its enum.
static const int exit_statuses[] = {EXIT_DONE,         EXIT_NOTHING_TO_UNDO, EXIT_BUSY,
                                    EXIT_DAMAGED_RECORD, EXIT_HELD_FILE,      EXIT_REFUSED_FILE,
                                    EXIT_WRITE_FAILED, EXIT_NOT_RESTORED};

int uninstall_exit_status(int result)
{
    if (result == 0)
        return EXIT_DONE;
    int count = (int)(sizeof exit_statuses / sizeof exit_statuses[0]);
    return uninstall_failure > 0 && uninstall_failure < count ? exit_statuses[uninstall_failure] : EXIT_WRITE_FAILED;
}

// The message box has no box of its own: its old text must be drawn over by what lies behind it.
static void show_message(const std::string &engine_text)
{
    static char label[4 * 1024];
    literal_label(label, sizeof label, engine_text.c_str());
    uninstall_message_box->label(label);
    uninstall_message_box->redraw_label();
}

static void show_progress(float value)
{
    uninstall_progress->value(value);
    uninstall_progress->redraw();
}

static void cancel_callback(Fl_Widget *, void *)
{
    uninstall_window->hide();
}

void remove_callback(Fl_Widget *, void *)
{
    remove_button->deactivate();
    uninstall_cancel_button->deactivate();
    remove_driver_button->deactivate();
    // The uninstall is one call that blocks the window: the bar is drawn half way first.
    show_progress(0.5f);
    Fl::add_timeout(0.01, uninstall_step, NULL);
}

void uninstall_step(void *)
{
    uninstall_outcome outcome;
    int result = confined_uninstall(uninstall_dir, outcome);
    uninstall_status = uninstall_exit_status(result);
    uninstall_cancel_button->activate();
    std::string text = uninstall_outcome_lines(outcome);
    // Files left unrestored end the record too: nothing is left to try again.
    if (result != 0 && uninstall_failure != UNINSTALL_NOT_RESTORED) {
        // Once the reason is dealt with, Remove tries again.
        show_progress(0);
        show_message(text + error_text);
        remove_button->activate();
        remove_driver_button->activate();
        return;
    }
    show_progress(1);
    text += result == 0 ? uninstall_result_text(outcome) : std::string(error_text);
    text += "\n\n" + driver_outcome();
    show_message(text);
    remove_button->hide();
    remove_driver_button->hide();
    uninstall_cancel_button->label("Done");
}

std::string driver_outcome()
{
    if (!remove_driver_button->value())
        return driver_stays_text;
    // Never while a device uses it: the devices are named instead.
    std::string out, err;
    if (remove_payload_driver(false, out, err) == 0)
        return out;
    uninstall_status = EXIT_DRIVER_STAYS;
    return std::string(driver_stays_text) + "\n" + err;
}

static Fl_Box *flat_box(int x, int y, int w, int h, Fl_Boxtype type)
{
    Fl_Box *box = new Fl_Box(x, y, w, h);
    box->box(type);
    return box;
}

void build_uninstall_window()
{
    uninstall_window = new Fl_Window(500, 300, "Remove Vantorix 0.97");
    flat_box(0, 0, 400, 60, FL_FLAT_BOX)->color(FL_WHITE);
    make_label(10, 6, FL_HELVETICA_BOLD, 16, 0, "Remove Vantorix");
    make_label(16, 32, FL_HELVETICA, 16, 0, "Put the Arduino folder back as it was");
    flat_box(400, 0, 100, 60, FL_FLAT_BOX)->image(new png_image("zorbel_icon.png"));
    flat_box(0, 60, 500, 2, FL_THIN_DOWN_BOX);
    uninstall_message_box = new Fl_Box(32, 72, 436, 110, "");
    uninstall_message_box->box(FL_NO_BOX);
    uninstall_message_box->labelfont(FL_HELVETICA);
    uninstall_message_box->labelsize(14);
    uninstall_message_box->align(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    show_message(std::string("Remove Vantorix 0.97 from ") + uninstall_dir + "?");
    remove_driver_button =
        new Fl_Check_Button(28, 186, 440, 22, "Also remove the USB Serial driver (it stays otherwise)");
    uninstall_progress = new Fl_Progress(32, 214, 436, 20);
    uninstall_progress->minimum(0);
    uninstall_progress->maximum(1);
    show_progress(0);
    flat_box(4, 246, 492, 2, FL_THIN_DOWN_BOX);
    remove_button = new Fl_Button(260, 257, 90, 26, "Remove");
    remove_button->callback(remove_callback);
    uninstall_cancel_button = new Fl_Button(390, 257, 90, 26, "Cancel");
    uninstall_cancel_button->callback(cancel_callback);
    uninstall_window->end();
    uninstall_window->callback(cancel_callback);
}
