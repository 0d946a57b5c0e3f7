// The demo add-on's libraries on the real libraries page: each line shows a picture and the whole
// of its description, in the room the picture leaves.
// gtest comes first: the X11 headers behind FLTK's define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Browser.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_draw.H>
#include <string>

#include "payload/payload.h"
#include "tests/support/window_fixture.h"
#include "ui/ui.h"

static std::string entry_text(const std::string &name)
{
    int index = payload_find(name.c_str());
    if (index < 0)
        return "";
    return std::string((const char *)payload_data[index], payload_size[index]);
}

TEST(demo_libraries_page, every_library_has_a_picture_and_a_description_that_fits)
{
    build_window_once(empty_home());
    setup_wizard->value(libraries_page);
    main_window->show();
    main_window->wait_for_expose();
    ASSERT_GE(library_browser->nitems(), 8);
    for (int line = 1; line <= library_browser->nitems(); line++) {
        std::string name = library_browser->text(line);
        SCOPED_TRACE(name);
        show_library_details(line - 1);
        Fl::flush();
        Fl_Image *picture = library_picture_box->image();
        ASSERT_NE(nullptr, picture);
        EXPECT_GT(picture->w(), 0);
        EXPECT_GT(picture->h(), 0);
        const char *description = library_description_box->label();
        ASSERT_NE(nullptr, description);
        EXPECT_NE("", std::string(description));
        EXPECT_EQ(entry_text("libraries/" + name + ".txt").substr(0, 1023), description);
        // Wrapped to the box's width, the text needs no more than the box's height.
        fl_font(library_description_box->labelfont(), library_description_box->labelsize());
        int w = library_description_box->w(), h = 0;
        fl_measure(description, w, h, 0);
        EXPECT_LE(h, library_description_box->h());
    }
}
