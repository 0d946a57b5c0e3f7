// The libraries page on real widgets under a private X server: the lines the payload makes, check
// marks with All and None, the details column, and the answers the install gets by library name.
// gtest comes first: the X11 headers behind FLTK's define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Browser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_draw.H>
#include <stdlib.h>
#include <string.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "install/install.h"
#include "payload/payload.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_fixture.h"
#include "ui/ui.h"

typedef std::vector<std::string> lines;

static const std::string longest(255, 'a'), too_long(256, 'b');

// The lines the test payload must make, in its order.
static const lines expected_lines = {"Ringbuf", "Blinker", "Plain", "Verbose", "Tall", longest};

static std::string fixture(const char *name)
{
    std::ifstream in(std::string(VANTORIX_SOURCE_DIR) + "/tests/fixtures/libraries_page/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

static lines browser_lines()
{
    lines texts;
    for (int i = 1; i <= library_browser->nitems(); i++)
        texts.push_back(library_browser->text(i));
    return texts;
}

// The check marks as one text, "x" for a checked line and "." for an unchecked one.
static std::string marks()
{
    std::string text;
    for (int i = 1; i <= library_browser->nitems(); i++)
        text += library_browser->checked(i) ? 'x' : '.';
    return text;
}

static void set_marks(const std::string &text)
{
    for (size_t i = 0; i < text.size(); i++)
        library_browser->checked((int)i + 1, text[i] == 'x');
}

struct geometry {
    int x, y, w, h;
    bool operator==(const geometry &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

static geometry geometry_of(const Fl_Widget *widget)
{
    return {widget->x(), widget->y(), widget->w(), widget->h()};
}

static void PrintTo(const geometry &g, std::ostream *out)
{
    *out << "(" << g.x << ", " << g.y << ", " << g.w << ", " << g.h << ")";
}

struct details_column {
    const char *name;
    std::string description;
    int picture_w, picture_h;
    geometry picture, spacer, description_box;
};

static details_column shown_details()
{
    const char *description = library_description_box->label();
    Fl_Image *picture = library_picture_box->image();
    return {library_name_box->label(),
            description != NULL ? description : "(no label)",
            picture != NULL ? picture->w() : -1,
            picture != NULL ? picture->h() : -1,
            geometry_of(library_picture_box),
            geometry_of(library_spacer_box),
            geometry_of(library_description_box)};
}

struct page_state {
    lines texts;
    std::string marks;
    int all, none, selected;
    details_column details;
};

static page_state current_state()
{
    return {browser_lines(), marks(), libraries_all_button->value(), libraries_none_button->value(),
            library_browser->value(), shown_details()};
}

// Sends a press and a release of the left button at a point of the window, as the X server would.
static void click_at(int x, int y)
{
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = main_window->x() + x;
    Fl::e_y_root = main_window->y() + y;
    Fl::e_clicks = 0;
    Fl::e_is_click = 1;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_state = FL_BUTTON1;
    Fl::handle(FL_PUSH, main_window);
    Fl::e_state = 0;
    Fl::handle(FL_RELEASE, main_window);
    Fl::flush();
}

// A click on a line's text: FLTK 1.3 then flips that line's check mark, selects the line and,
// with FL_WHEN_CHANGED, calls the callback. Its lines are the text size plus 2 pixels tall.
static void click_line(int line)
{
    int height = library_browser->textsize() + 2;
    int top = library_browser->y() + Fl::box_dy(library_browser->box()) - library_browser->position();
    click_at(library_browser->x() + 100, top + (line - 1) * height + height / 2);
    ASSERT_EQ(line, library_browser->value()) << "the click missed line " << line;
}

// A click on a round button flips it, then calls its callback.
static void click_button(Fl_Round_Button *button)
{
    int before = button->value();
    click_at(button->x() + button->w() / 2, button->y() + button->h() / 2);
    ASSERT_NE(before, button->value()) << "the click missed " << button->label();
}

static void set_buttons(int all, int none)
{
    libraries_all_button->value(all);
    libraries_none_button->value(none);
}

// The page as the window's build left it, taken before any test changes it.
static page_state at_start;

class libraries_page_test : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (main_window != NULL)
            return;
        build_window_once(empty_home());
        at_start = current_state();
        // Clicks reach only a page that is shown and has been drawn once.
        setup_wizard->value(libraries_page);
        main_window->show();
        main_window->wait_for_expose();
        Fl::flush();
    }

    void SetUp() override
    {
        // Every test starts on the first line's details, with no line selected.
        library_browser->deselect();
        show_library_details(0);
        Fl::flush();
    }
};

TEST_F(libraries_page_test, starts_with_one_unchecked_line_per_library_in_payload_order)
{
    EXPECT_EQ(expected_lines, at_start.texts);
    EXPECT_EQ("......", at_start.marks);
    EXPECT_EQ(0, at_start.all);
    EXPECT_EQ(0, at_start.none);
    EXPECT_EQ(0, at_start.selected);
    // The first library's details: a picture 24 pixels tall, and its text up to the zero byte.
    EXPECT_STREQ("Ringbuf", at_start.details.name);
    EXPECT_EQ("A ring buffer of bytes for serial input.", at_start.details.description);
    EXPECT_EQ(128, at_start.details.picture_w);
    EXPECT_EQ(24, at_start.details.picture_h);
    EXPECT_EQ((geometry{236, 136, 244, 146}), at_start.details.description_box);
    EXPECT_EQ(FL_WHEN_CHANGED, library_browser->when());
}

TEST_F(libraries_page_test, checking_by_hand_moves_all_and_none_with_the_marks)
{
    set_marks("......");
    set_buttons(0, 0);
    struct Case {
        int line;
        const char *marks;
        int all, none;
    };
    const Case cases[] = {
        {1, "x.....", 0, 0}, {2, "xx....", 0, 0}, {3, "xxx...", 0, 0}, {4, "xxxx..", 0, 0},
        {5, "xxxxx.", 0, 0}, {6, "xxxxxx", 1, 0}, {6, "xxxxx.", 0, 0}, {6, "xxxxxx", 1, 0},
        {1, ".xxxxx", 0, 0}, {2, "..xxxx", 0, 0}, {3, "...xxx", 0, 0}, {4, "....xx", 0, 0},
        {5, ".....x", 0, 0}, {6, "......", 0, 1}, {3, "..x...", 0, 0}, {3, "......", 0, 1},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        SCOPED_TRACE("click " + std::to_string(i) + " on line " + std::to_string(c.line));
        click_line(c.line);
        EXPECT_EQ(c.marks, marks());
        EXPECT_EQ(c.all, libraries_all_button->value());
        EXPECT_EQ(c.none, libraries_none_button->value());
        // The clicked line's details, by its own text.
        EXPECT_EQ(library_browser->text(c.line), library_name_box->label());
    }
}

TEST_F(libraries_page_test, all_and_none_set_or_clear_every_mark_and_keep_the_details)
{
    struct Case {
        const char *marks_before;
        int all_before, none_before;
        Fl_Round_Button **button;
        const char *marks_after;
        int all_after, none_after;
    };
    const Case cases[] = {
        {"x.x...", 0, 0, &libraries_all_button, "xxxxxx", 1, 0},
        {"x.x...", 0, 0, &libraries_none_button, "......", 0, 1},
        {"......", 0, 1, &libraries_all_button, "xxxxxx", 1, 0},
        {"xxxxxx", 1, 0, &libraries_none_button, "......", 0, 1},
        // A click that turns a button off leaves every mark as it was.
        {"xxxxxx", 1, 0, &libraries_all_button, "xxxxxx", 0, 0},
        {"......", 0, 1, &libraries_none_button, "......", 0, 0},
        {"x.x..x", 1, 0, &libraries_all_button, "x.x..x", 0, 0},
    };
    click_line(2);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.marks_before) + " " + (*c.button)->label());
        set_marks(c.marks_before);
        set_buttons(c.all_before, c.none_before);
        page_state before = current_state();
        click_button(*c.button);
        EXPECT_EQ(c.marks_after, marks());
        EXPECT_EQ(c.all_after, libraries_all_button->value());
        EXPECT_EQ(c.none_after, libraries_none_button->value());
        EXPECT_EQ(before.selected, library_browser->value());
        EXPECT_EQ(before.details.name, library_name_box->label());
        EXPECT_EQ(before.details.description, library_description_box->label());
    }
}

TEST_F(libraries_page_test, details_are_laid_out_by_the_picture_height)
{
    std::string verbose = fixture("Verbose.txt");
    ASSERT_GT(verbose.size(), 1023u);
    struct Case {
        int index;
        const char *name;
        int picture_w, picture_h;
        std::string description;
    };
    const Case cases[] = {
        {0, "Ringbuf", 128, 24, "A ring buffer of bytes for serial input."},
        {1, "Blinker", 160, 110, fixture("Blinker.txt")},
        {2, "Plain", 0, 0, ""},
        {3, "Verbose", 0, 0, verbose.substr(0, 1023)},
        // Taller than the column: the description gets no room at all.
        {4, "Tall", 100, 200, fixture("Tall.txt")},
        {5, longest.c_str(), 0, 0, fixture("Longest.txt")},
        {6, NULL, 0, 0, ""},
        {-1, NULL, 0, 0, ""},
        {1, "Blinker", 160, 110, fixture("Blinker.txt")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index));
        libraries_page->clear_damage();
        show_library_details(c.index);
        details_column shown = shown_details();
        EXPECT_STREQ(c.name, shown.name);
        if (c.name != NULL) {
            // The line's own text, not a copy of it.
            EXPECT_EQ(library_browser->text(c.index + 1), shown.name);
        }
        EXPECT_EQ(c.picture_w, shown.picture_w);
        EXPECT_EQ(c.picture_h, shown.picture_h);
        int h = c.picture_h;
        EXPECT_EQ((geometry{236, 100, 244, h}), shown.picture);
        EXPECT_EQ((geometry{236, 100 + h, 244, 12}), shown.spacer);
        EXPECT_EQ((geometry{236, 112 + h, 244, h < 170 ? 170 - h : 0}), shown.description_box);
        EXPECT_EQ(c.description, shown.description);
        // The whole page, so that nothing of a larger picture before stays on screen.
        EXPECT_EQ(FL_DAMAGE_ALL, libraries_page->damage() & FL_DAMAGE_ALL);
        // Drawn, so that a replaced picture still in use would show up under AddressSanitizer.
        Fl::flush();
    }
    EXPECT_EQ((geometry{236, 222, 244, 60}), shown_details().description_box);
}

// What the window shows in a rectangle, after everything pending is drawn.
static std::vector<unsigned char> pixels(int x, int y, int w, int h)
{
    Fl::flush();
    main_window->make_current();
    unsigned char *rgb = fl_read_image(NULL, x, y, w, h);
    std::vector<unsigned char> copy;
    if (rgb != NULL)
        copy.assign(rgb, rgb + (size_t)w * h * 3);
    delete[] rgb;
    return copy;
}

TEST_F(libraries_page_test, long_texts_stay_inside_their_boxes)
{
    // Each area must look as with Plain, which has no picture and no text: below the description
    // box lie the footer and its buttons, left of the name box All and None.
    struct Case {
        int index;
        const char *what;
        int x, y, w, h;
    };
    const Case cases[] = {
        {3, "Verbose: more text than its box holds", 0, 282, 500, 78},
        {4, "Tall: no room for its text below the picture", 0, 300, 500, 60},
        {5, "the longest name, far wider than its box", 0, 62, 236, 38},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        show_library_details(2);
        std::vector<unsigned char> plain = pixels(c.x, c.y, c.w, c.h);
        ASSERT_FALSE(plain.empty());
        show_library_details(c.index);
        EXPECT_TRUE(plain == pixels(c.x, c.y, c.w, c.h));
    }
}

TEST_F(libraries_page_test, an_index_past_the_last_line_changes_nothing)
{
    show_library_details(1);
    Fl_Image *picture = library_picture_box->image();
    page_state before = current_state();
    show_library_details(library_browser->nitems() + 1);
    page_state after = current_state();
    EXPECT_EQ(picture, library_picture_box->image());
    EXPECT_EQ(before.details.name, after.details.name);
    EXPECT_EQ(before.details.description, after.details.description);
    EXPECT_EQ(before.details.description_box, after.details.description_box);
}

TEST_F(libraries_page_test, find_library_gives_the_line_of_an_exact_name)
{
    struct Case {
        std::string name;
        int line;
    };
    const Case cases[] = {
        {"Ringbuf", 1}, {"Blinker", 2}, {"Plain", 3}, {"Verbose", 4}, {"Tall", 5}, {longest, 6},
        {too_long, 0}, {too_long.substr(0, 255), 0}, {"", 0}, {"Ring", 0}, {"Ringbuf/", 0},
        {"ringbuf", 0}, {"Hidden", 0}, {"readme.txt", 0}, {"Blinker.txt", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line, find_library(c.name.c_str()));
    }
}

TEST_F(libraries_page_test, find_library_answers_a_repeated_name_from_its_cache)
{
    ASSERT_EQ(3, find_library("Plain"));
    EXPECT_EQ(library_browser->text(3), found_library_text);
    EXPECT_EQ(3, found_library_line);

    // A cache entry that only the cache knows shows where the answer came from; the name is
    // compared by its text, not by where it is stored.
    found_library_line = 42;
    EXPECT_EQ(42, find_library(std::string("Plain").c_str()));

    // A name without a line leaves the cache as it was.
    EXPECT_EQ(0, find_library("Nope"));
    EXPECT_EQ(library_browser->text(3), found_library_text);
    EXPECT_EQ(42, found_library_line);
    EXPECT_EQ(42, find_library("Plain"));

    found_library_line = 3;
    EXPECT_EQ(5, find_library("Tall"));
    EXPECT_EQ(library_browser->text(5), found_library_text);
    EXPECT_EQ(5, found_library_line);
    EXPECT_EQ(3, find_library("Plain"));
}

TEST_F(libraries_page_test, library_selected_answers_from_the_check_marks)
{
    struct Case {
        const char *marks;
        std::vector<bool> selected;  // the six lines, then names without a line
    };
    const std::vector<std::string> names = {"Ringbuf", "Blinker", "Plain", "Verbose", "Tall", longest,
                                            too_long, too_long.substr(0, 255), "Nope", ""};
    const Case cases[] = {
        {"......", {false, false, false, false, false, false, false, false, false, false}},
        {"x.x..x", {true, false, true, false, false, true, false, false, false, false}},
        {".x.xx.", {false, true, false, true, true, false, false, false, false, false}},
        {"xxxxxx", {true, true, true, true, true, true, false, false, false, false}},
    };
    for (const Case &c : cases) {
        set_marks(c.marks);
        for (size_t i = 0; i < names.size(); i++) {
            SCOPED_TRACE(std::string(c.marks) + " " + names[i]);
            EXPECT_EQ(c.selected[i], library_selected(names[i].c_str()));
        }
    }

    // Through the page's own buttons: All selects every listed library, None none of them.
    set_marks("x.....");
    set_buttons(0, 0);
    click_button(libraries_all_button);
    for (const std::string &name : expected_lines)
        EXPECT_TRUE(library_selected(name.c_str())) << name;
    EXPECT_FALSE(library_selected(too_long.c_str()));
    click_button(libraries_none_button);
    for (const std::string &name : expected_lines)
        EXPECT_FALSE(library_selected(name.c_str())) << name;
}
