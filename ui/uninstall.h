// The uninstall program: one small window that puts an Arduino folder back as it was before the
// add-on, and its quiet form without a window.
#pragma once
#include <string>

#include "platform/path_size.h"

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Progress;
class Fl_Text_Display;
class Fl_Widget;
class Fl_Window;

extern Fl_Window *uninstall_window;
extern Fl_Box *uninstall_message_box;
// The files the uninstall names, when they are too many for the message box; hidden otherwise.
extern Fl_Text_Display *uninstall_list_display;
extern Fl_Progress *uninstall_progress;
extern Fl_Button *remove_button, *uninstall_cancel_button;
extern Fl_Check_Button *remove_driver_button;

// The folder the window removes the add-on from, as the engine spells it, ending in "/".
extern char uninstall_dir[PATH_SIZE];

// The program's exit statuses; uninstall_status is that of the last try, or EXIT_CANCELLED while
// nothing was tried.
enum {
    EXIT_DONE,
    EXIT_CANCELLED,
    EXIT_USAGE,
    EXIT_NOTHING_TO_UNDO,
    EXIT_BUSY,
    EXIT_HELD_FILE,
    EXIT_REFUSED_FILE,
    EXIT_DAMAGED_RECORD,
    EXIT_WRITE_FAILED,
    EXIT_DRIVER_STAYS,  // the folder is back; the driver asked to go could not
    // 10 is kept apart: it meant a folder that holds the add-on without its record, which is now
    // undone like any other.
    EXIT_NOT_RESTORED = 11,  // the add-on is removed; files replaced while the record was lost are not back
};
extern int uninstall_status;

// The exit status for the engine's uninstall_failure after uninstall_addon returned result.
int uninstall_exit_status(int result);

// Builds the window for uninstall_dir, asking whether to remove the add-on; not shown yet.
void build_uninstall_window();

// Remove: the progress starts, and the uninstall runs once the window has been drawn.
void remove_callback(Fl_Widget *, void *);
void uninstall_step(void *);

// After the folder is back: what became of the USB serial driver, removed when
// remove_driver_button is checked and no device uses it.
std::string driver_outcome();
