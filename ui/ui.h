// The installer's window: six wizard pages, the widgets other parts drive, and navigation.
#pragma once
#include <FL/Enumerations.H>
#include <string>

#include "install/program_hooks.h"
#include "platform/native_window.h"
#include "platform/path_size.h"

class Fl_Box;
class Fl_Button;
class Fl_Check_Browser;
class Fl_Choice;
class Fl_File_Browser;
class Fl_Group;
class Fl_Progress;
class Fl_Round_Button;
class Fl_Widget;
class Fl_Window;
class Fl_Wizard;
class png_image;

extern Fl_Window *main_window;
extern Fl_Wizard *setup_wizard;
extern Fl_Group *welcome_page, *driver_page, *folder_page, *libraries_page, *copy_page, *finished_page;
extern png_image *header_logo;

extern Fl_Box *driver_message_box;
extern Fl_Button *driver_back_button, *driver_cancel_button, *driver_next_button;
extern Fl_Button *driver_skip_button, *driver_update_button;

extern Fl_Choice *path_choice;
extern Fl_File_Browser *folder_browser;
extern Fl_Button *folder_next_button;
// One line that says why Next is inactive; empty while it is active.
extern Fl_Box *folder_status_label;

// The folder that folder_browser lists, and the one selected: the install target.
// "/" separators, ending in "/" unless empty; empty browser_dir lists the drives. Both are
// spelled as the window lists them; the engine gets path_for_engine's form.
// One more than a path: the start folder is a 259-character documents folder plus its "/".
enum { FOLDER_PATH_SIZE = PATH_SIZE + 1 };
extern char browser_dir[FOLDER_PATH_SIZE];
extern char arduino_dir[FOLDER_PATH_SIZE];

extern Fl_Check_Browser *library_browser;
extern Fl_Round_Button *libraries_all_button, *libraries_none_button;
extern Fl_Box *library_name_box, *library_picture_box, *library_spacer_box, *library_description_box;

// The line find_library found last (that line's own text, valid as long as the line), or null and 0.
extern const char *found_library_text;
extern int found_library_line;

extern Fl_Box *copy_subtitle_label, *copy_status_label, *copy_message_box;
// The finished page's subtitle, the list of files the run kept because the user changed them, and
// the line on how to start the Arduino software of the folder (empty on Windows).
extern Fl_Box *finished_subtitle_label, *finished_kept_box, *finished_start_box;
extern Fl_Progress *copy_progress;
extern Fl_Button *copy_back_button, *install_button, *copy_cancel_button;

// Builds the window and every page, in drawing order; the window is not shown yet.
void build_main_window();

// Copies a text of the engine's (a message, which may name paths) into a buffer of size bytes
// in the window's encoding, with every "@" doubled, cut before a character that does not fit
// whole. FLTK takes an "@" in a label for the start of a symbol and draws nothing of the text
// after it; "@@" it draws as one "@".
void literal_label(char *label, int size, const char *engine_text);

// Makes text, in out (size bytes), the wrapped label of widget at the largest size from largest
// down at which it fits whole, each word wider than the widget broken; the smallest readable
// size when none does. Returns whether it fits whole.
bool fit_label(Fl_Widget *widget, const char *text, char *out, int size, int largest);

// A box exactly as large as its text in the given font; centred on x when centred is 1.
// The text becomes the label as it is, without a copy.
Fl_Box *make_label(int x, int y, Fl_Font font, int size, int centred, const char *text);

// The start folder, in a static buffer: the documents folder with "/" separators and a
// trailing "/", or the platform's fallback when there is none.
const char *default_folder();

// browser_dir becomes default_folder(), or when that is no recognised Arduino folder, the first
// of arduino_locations() that is; arduino_dir becomes browser_dir.
void choose_start_folder();

// Cuts the last folder off a path: "C:/a/b/" gives "C:/a/", "C:/" gives "".
void parent_dir(char *path);

// Appends as much of text as fits in a buffer of size bytes, kept terminated;
// does nothing when either is null.
void append_limited(char *buffer, int size, const char *text);

// path_choice lists browser_dir, each of its parents, then "[All Drives]", and shows the first.
void fill_path_choice();

// folder_browser lists browser_dir's subfolders.
void list_browser_dir();

// Next on the folder page is usable exactly while arduino_dir is a recognised Arduino folder that
// this user may write into; otherwise folder_status_label says why not.
void test_arduino_dir();

void folder_browser_callback(Fl_Widget *, void *);
void path_choice_callback(Fl_Widget *, void *);

// library_browser gets one unchecked line per library directory of the payload, in payload order.
void fill_library_browser();

// The 1-based line of a library, or 0 when no line has that name.
int find_library(const char *name);

// Shows the name, picture and description of the line at a 0-based index; none for -1.
void show_library_details(int index);

void library_browser_callback(Fl_Widget *, void *);
void libraries_all_callback(Fl_Widget *, void *);
void libraries_none_callback(Fl_Widget *, void *);

// The driver page's controller.
extern int driver_check_ran, driver_done;
// Timeout callback that the wizard schedules each time the user arrives at the driver page.
void driver_check(void *data);
void skip_driver_callback(Fl_Widget *, void *);
void update_driver_callback(Fl_Widget *, void *);
void install_driver_callback(Fl_Widget *, void *);

// The copy page's install run: Install starts a chain of one-shot timeouts, one entry per tick.
extern int install_pos;  // the entry the next step installs; the number of entries done
extern int install_running;  // 1 from the run's first entry until it has ended
void start_install(Fl_Widget *, void *);
void install_step(void *);
void show_install_error(void *);
// A run refused before it wrote anything: Install tries again, Back leads to another folder.
void show_install_refusal(void *);
void finish_install(void *);
// The finished page's line after an install of the recognised release into folder (as the engine
// spells it): how to start its Arduino software, then on a line of its own which board to choose
// in the Tools menu. Empty where starting it needs no telling (Windows).
std::string finished_start_line(const char *folder);

// The window's close button and Escape: they close the window, except while the copy runs.
void window_close_callback(Fl_Widget *, void *);
void back_callback(Fl_Widget *, void *);
void next_callback(Fl_Widget *, void *);
void exit_callback(Fl_Widget *, void *);
