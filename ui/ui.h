// The installer's window: six wizard pages, the widgets other parts drive, and navigation.
#pragma once
#include <FL/Enumerations.H>

#include "platform/native_window.h"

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
extern native_window main_window_handle;
extern Fl_Wizard *setup_wizard;
extern Fl_Group *welcome_page, *driver_page, *folder_page, *libraries_page, *copy_page, *finished_page;
extern png_image *header_logo;

extern Fl_Box *driver_message_box;
extern Fl_Button *driver_back_button, *driver_cancel_button, *driver_next_button;
extern Fl_Button *driver_skip_button, *driver_update_button;

extern Fl_Choice *path_choice;
extern Fl_File_Browser *folder_browser;
extern Fl_Button *folder_next_button;

extern Fl_Check_Browser *library_browser;
extern Fl_Round_Button *libraries_all_button, *libraries_none_button;
extern Fl_Box *library_name_box, *library_picture_box, *library_spacer_box, *library_description_box;

extern Fl_Box *copy_status_label, *copy_message_box;
extern Fl_Progress *copy_progress;
extern Fl_Button *copy_back_button, *install_button, *copy_cancel_button;

// Builds the window and every page, in drawing order; the window is not shown yet.
void build_main_window();

// A box exactly as large as its text in the given font; centred on x when centred is 1.
// The text becomes the label as it is, without a copy.
Fl_Box *make_label(int x, int y, Fl_Font font, int size, int centred, const char *text);

void back_callback(Fl_Widget *, void *);
void next_callback(Fl_Widget *, void *);
void exit_callback(Fl_Widget *, void *);
