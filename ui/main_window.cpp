// Building the window and its six pages, all at start-up; nothing here is ever rebuilt.
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Browser.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_Wizard.H>

#include "install/install.h"
#include "driver/driver.h"
#include "payload/payload.h"
#include "payload/png_image.h"
#include "ui/ui.h"

Fl_Window *main_window;
native_window main_window_handle;
Fl_Wizard *setup_wizard;
Fl_Group *welcome_page, *driver_page, *folder_page, *libraries_page, *copy_page, *finished_page;
png_image *header_logo;

Fl_Box *driver_message_box;
Fl_Button *driver_back_button, *driver_cancel_button, *driver_next_button;
Fl_Button *driver_skip_button, *driver_update_button;

Fl_Choice *path_choice;
Fl_File_Browser *folder_browser;
Fl_Button *folder_next_button;
Fl_Box *folder_status_label;

Fl_Check_Browser *library_browser;
Fl_Round_Button *libraries_all_button, *libraries_none_button;
Fl_Box *library_name_box, *library_picture_box, *library_spacer_box, *library_description_box;

Fl_Box *copy_subtitle_label, *copy_status_label, *copy_message_box;
Fl_Box *finished_subtitle_label, *finished_kept_box, *finished_start_box;
Fl_Progress *copy_progress;
Fl_Button *copy_back_button, *install_button, *copy_cancel_button;

static const Fl_Align wrapped_text = FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP;

static const char driver_waiting_text[] =
    "Checking if the USB Serial driver is already installed.\n\n"
    "This may take a few moments....\n\n"
    "Ok, let be honest, on a slow netbook this can take 15+ minutes.  "
    "It may seem like this program has crashed, but Windows will eventually finish scanning its registry.  "
    "Please be patient, maybe go get a cup of coffee... eventually this will finish!";

static Fl_Box *plain_box(int x, int y, int w, int h, Fl_Boxtype type)
{
    Fl_Box *box = new Fl_Box(x, y, w, h);
    box->box(type);
    return box;
}

// A box without a label shows its picture centred.
static Fl_Box *picture_box(int x, int y, int w, int h, Fl_Boxtype type, const char *entry)
{
    Fl_Box *box = plain_box(x, y, w, h, type);
    box->image(new png_image(payload_find(entry)));
    return box;
}

static Fl_Button *footer_button(int x, const char *label, Fl_Callback *callback)
{
    Fl_Button *button = new Fl_Button(x, 323, 90, 26, label);
    if (callback != NULL)
        button->callback(callback);
    return button;
}

static const int back_x = 160, next_x = 260, cancel_x = 390;

static void footer_line()
{
    plain_box(4, 312, 492, 2, FL_THIN_DOWN_BOX);
}

// The white band with title and subtitle, the logo, and the line under them (pages 2 to 6).
// Returns the subtitle's box.
static Fl_Box *page_header(const char *title, const char *subtitle)
{
    plain_box(0, 0, 400, 60, FL_FLAT_BOX)->color(FL_WHITE);
    make_label(10, 6, FL_HELVETICA_BOLD, 16, 0, title);
    Fl_Box *subtitle_box = make_label(16, 32, FL_HELVETICA, 16, 0, subtitle);
    plain_box(400, 0, 100, 60, FL_FLAT_BOX)->image(header_logo);
    plain_box(0, 60, 500, 2, FL_THIN_DOWN_BOX);
    return subtitle_box;
}

static Fl_Group *begin_page()
{
    return new Fl_Group(0, 0, 500, 360);
}

static void build_welcome_page()
{
    welcome_page = begin_page();
    picture_box(0, 0, 144, 312, FL_FLAT_BOX, "screenshot.png");
    plain_box(144, 0, 356, 312, FL_FLAT_BOX)->color(FL_WHITE);
    footer_line();
    plain_box(144, 0, 2, 312, FL_THIN_DOWN_BOX);
    make_label(323, 6, FL_HELVETICA_BOLD, 30, 1, "Vantorix");
    make_label(323, 48, FL_HELVETICA, 12, 1, "Version 0.97");
    picture_box(162, 76, 320, 113, FL_THIN_DOWN_BOX, "zorbel_main.png");
    make_label(323, 196, FL_HELVETICA, 12, 1, "for Arduino");
    make_label(323, 212, FL_HELVETICA, 12, 1, supported_version_list());
    Fl_Box *intro = new Fl_Box(176, 244, 292, 130,
                               "This installer adds files to your Arduino software so you can build and run "
                               "sketches on Zorbel.");
    intro->box(FL_NO_BOX);
    intro->labelfont(FL_HELVETICA);
    intro->labelsize(14);
    intro->align(wrapped_text);
    footer_button(back_x, "Back", back_callback)->deactivate();
    footer_button(next_x, "Next", next_callback);
    footer_button(cancel_x, "Cancel", exit_callback);
    welcome_page->end();
}

static void build_driver_page()
{
    driver_page = begin_page();
    page_header("Virtual Serial Driver", "Install support for USB Serial");
    driver_message_box = new Fl_Box(32, 92, 436, 152, driver_waiting_text);
    driver_message_box->box(FL_THIN_DOWN_BOX);
    driver_message_box->color(FL_WHITE);
    driver_message_box->align(wrapped_text);
    driver_message_box->labelfont(FL_HELVETICA);
    driver_message_box->labelsize(14);
    footer_line();
    driver_back_button = footer_button(back_x, "Back", back_callback);
    driver_back_button->deactivate();
    driver_cancel_button = footer_button(cancel_x, "Cancel", exit_callback);
    driver_cancel_button->deactivate();
    driver_next_button = footer_button(next_x, "Next", next_callback);
    driver_next_button->deactivate();
    driver_skip_button = new Fl_Button(320, 260, 150, 26, "Skip Driver Install");
    driver_skip_button->callback(skip_driver_callback);
    driver_skip_button->deactivate();
    driver_skip_button->hide();
    driver_update_button = new Fl_Button(30, 260, 120, 26, "Update Driver");
    driver_update_button->callback(update_driver_callback);
    driver_update_button->deactivate();
    driver_update_button->hide();
    driver_page->end();
}

static void build_folder_page()
{
    folder_page = begin_page();
    page_header("Select Arduino Folder", "Choose Arduino location to install Vantorix");
    choose_start_folder();
    path_choice = new Fl_Choice(32, 75, 436, 30);
    fill_path_choice();
    folder_browser = new Fl_File_Browser(32, 112, 436, 186);
    folder_browser->type(FL_HOLD_BROWSER);
    folder_browser->filetype(Fl_File_Browser::DIRECTORIES);
    list_browser_dir();
    folder_browser->callback(folder_browser_callback);
    footer_line();
    footer_button(back_x, "Back", back_callback);
    footer_button(cancel_x, "Cancel", exit_callback);
    folder_next_button = footer_button(next_x, "Next", next_callback);
    // In the free line between the list and the footer, after the widgets the page always had;
    // its texts fit the line, and a long list of releases is cut at its end.
    folder_status_label = plain_box(32, 299, 436, 13, FL_NO_BOX);
    folder_status_label->labelsize(11);
    folder_status_label->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_CLIP);
    // The start folder may be an Arduino folder: then Next is usable at once.
    test_arduino_dir();
    folder_page->end();
}

static void build_libraries_page()
{
    libraries_page = begin_page();
    page_header("Libraries to Install", "Choose additional libraries install");
    library_browser = new Fl_Check_Browser(16, 100, 200, 180);
    fill_library_browser();
    library_browser->when(FL_WHEN_CHANGED);
    library_browser->callback(library_browser_callback);
    libraries_all_button = new Fl_Round_Button(36, 74, 70, 16, "All");
    libraries_all_button->callback(libraries_all_callback);
    libraries_none_button = new Fl_Round_Button(120, 74, 90, 16, "None");
    libraries_none_button->callback(libraries_none_callback);
    // Long names and descriptions are cut at their boxes instead of running over the buttons.
    library_name_box = plain_box(236, 72, 244, 20, FL_NO_BOX);
    library_name_box->labelsize(16);
    library_name_box->align(FL_ALIGN_CENTER | FL_ALIGN_CLIP);
    library_picture_box = plain_box(236, 100, 244, 64, FL_NO_BOX);
    library_spacer_box = plain_box(236, 164, 244, 8, FL_NO_BOX);
    library_description_box = plain_box(236, 172, 244, 120, FL_NO_BOX);
    library_description_box->align(wrapped_text | FL_ALIGN_CLIP);
    show_library_details(0);
    footer_line();
    footer_button(back_x, "Back", back_callback);
    footer_button(cancel_x, "Cancel", exit_callback);
    footer_button(next_x, "Next", next_callback);
    libraries_page->end();
}

static void build_copy_page()
{
    copy_page = begin_page();
    copy_subtitle_label = page_header("Copy Files To Arduino Folder", "Click install to begin");
    // The subtitle says what happened after a run: its old text is drawn over across the band.
    copy_subtitle_label->size(400 - copy_subtitle_label->x(), copy_subtitle_label->h());
    footer_line();
    // Sized for the longest text it will show, then set to the first one.
    copy_status_label = make_label(64, 80, FL_HELVETICA, 16, 0, "Files to be installed:............");
    copy_status_label->label("Click Install to begin");
    copy_progress = new Fl_Progress(64, 105, 372, 25);
    copy_progress->minimum(0);
    copy_progress->maximum((float)PAYLOAD_COUNT);
    copy_progress->redraw();
    copy_progress->value(0);
    copy_progress->redraw();
    copy_message_box = new Fl_Box(64, 136, 372, 160, "");
    copy_message_box->box(FL_NO_BOX);
    copy_message_box->labelfont(FL_HELVETICA);
    copy_message_box->labelsize(12);
    copy_message_box->align(wrapped_text);
    copy_back_button = footer_button(back_x, "Back", back_callback);
    install_button = footer_button(next_x, "Install", start_install);
    copy_cancel_button = footer_button(cancel_x, "Cancel", exit_callback);
    copy_page->end();
}

static void build_finished_page()
{
    finished_page = begin_page();
    picture_box(5, 65, 490, 242, FL_NO_BOX, "final.png");
    finished_subtitle_label = page_header("Finished", "All files were installed");
    finished_subtitle_label->size(400 - finished_subtitle_label->x(), finished_subtitle_label->h());
    footer_line();
    footer_button(back_x, "Back", back_callback)->deactivate();
    footer_button(next_x, "Next", NULL)->deactivate();
    footer_button(cancel_x, "Done", exit_callback);
    // Over the picture, shown only when the run kept files the user changed.
    finished_kept_box = plain_box(16, 200, 468, 104, FL_FLAT_BOX);
    finished_kept_box->color(FL_WHITE);
    finished_kept_box->labelsize(12);
    finished_kept_box->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT | FL_ALIGN_WRAP);
    finished_kept_box->hide();
    // Over the picture's top, clear of the kept files' box; hidden without a text, as on Windows.
    finished_start_box = plain_box(16, 66, 468, 32, FL_FLAT_BOX);
    finished_start_box->color(FL_WHITE);
    finished_start_box->labelsize(12);
    finished_start_box->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT | FL_ALIGN_WRAP);
    finished_start_box->hide();
    finished_page->end();
}

void build_main_window()
{
    main_window = new Fl_Window(500, 360, "Vantorix 0.97 Installer");
    main_window->callback(window_close_callback);
    setup_wizard = new Fl_Wizard(0, 0, 500, 360);
    build_welcome_page();
    header_logo = new png_image(payload_find("zorbel_icon.png"));
    build_driver_page();
    build_folder_page();
    build_libraries_page();
    build_copy_page();
    build_finished_page();
    setup_wizard->end();
    main_window->end();
}
