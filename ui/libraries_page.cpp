// The libraries page: the payload's optional libraries as check marks, with each one's picture and text.
#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Browser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Round_Button.H>
#include <stdio.h>
#include <string.h>

#include "install/install.h"
#include "payload/payload.h"
#include "payload/png_image.h"
#include "ui/ui.h"

static const size_t description_max = 1023;

// The details column: the picture on top, a spacer, and the description down to y 282.
static const int details_x = 236, details_y = 100, details_w = 244, details_room = 170, spacer_h = 12;

const char *found_library_text;
int found_library_line;

// The picture the details show now; nothing else refers to it once a new one replaces it.
static png_image *shown_picture;

void fill_library_browser()
{
    for (const std::string &name : optional_libraries())
        library_browser->add(name.c_str());
}

// The install asks once per library entry, so the same name comes many times in a row.
int find_library(const char *name)
{
    if (found_library_text != NULL && strcmp(found_library_text, name) == 0)
        return found_library_line;
    int count = library_browser->nitems();
    for (int line = 1; line <= count; line++) {
        const char *text = library_browser->text(line);
        if (strcmp(text, name) == 0) {
            found_library_text = text;
            found_library_line = line;
            return line;
        }
    }
    return 0;
}

// The check mark is the user's choice; there is no other copy of it.
bool library_selected(const char *name)
{
    int line = find_library(name);
    return line != 0 && library_browser->checked(line) != 0;
}

static int find_descriptor(const char *name, const char *suffix)
{
    if (name == NULL)
        return -1;
    char entry[1024];
    snprintf(entry, sizeof entry, "libraries/%s%s", name, suffix);
    return payload_find(entry);
}

// The new picture goes into the box before the old one is freed: the box may still draw it.
static void show_picture(int entry)
{
    png_image *old_picture = shown_picture;
    shown_picture = new png_image(entry);
    library_picture_box->image(shown_picture);
    delete old_picture;
}

// Payload bytes carry no terminator; a zero byte in them ends the text early.
static void show_description(int entry)
{
    char text[description_max + 1];
    size_t length = 0;
    if (entry >= 0) {
        length = payload_size[entry] < description_max ? payload_size[entry] : description_max;
        memcpy(text, payload_data[entry], length);
    }
    text[length] = '\0';
    library_description_box->copy_label(text);
}

void show_library_details(int index)
{
    int count = library_browser->nitems();
    if (index > count)
        return;
    const char *name = index >= 0 && index < count ? library_browser->text(index + 1) : NULL;
    int picture = find_descriptor(name, ".png");
    int description = find_descriptor(name, ".txt");

    library_name_box->label(name);
    show_picture(picture);
    int h = shown_picture->h();
    // A picture taller than the column leaves no room for the description, not a negative one.
    int description_h = h < details_room ? details_room - h : 0;
    library_picture_box->resize(details_x, details_y, details_w, h);
    library_spacer_box->resize(details_x, details_y + h, details_w, spacer_h);
    library_description_box->resize(details_x, details_y + spacer_h + h, details_w, description_h);
    libraries_page->redraw();
    show_description(description);
}

void library_browser_callback(Fl_Widget *, void *)
{
    int checked = library_browser->nchecked();
    int count = library_browser->nitems();
    int selected = library_browser->value();
    libraries_none_button->value(checked == 0);
    libraries_all_button->value(checked != 0 && checked == count);
    show_library_details(selected - 1);
}

// A click that turns a button off leaves the check marks as they are.
void libraries_all_callback(Fl_Widget *, void *)
{
    if (libraries_all_button->value() == 0)
        return;
    libraries_none_button->value(0);
    library_browser->check_all();
}

void libraries_none_callback(Fl_Widget *, void *)
{
    if (libraries_none_button->value() == 0)
        return;
    libraries_all_button->value(0);
    library_browser->check_none();
}
