// The folder page on real widgets under a private X server: the start folder, clicks, double clicks,
// picks from the path menu, the 259-character limit, and Next active exactly on a recognised folder.
// gtest comes first: the X11 headers behind FLTK's define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_Group.H>
#include <FL/filename.H>
#include <FL/fl_draw.H>
#include <FL/Fl_Box.H>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "recognize/recognize.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_fixture.h"
#include "ui/ui.h"

typedef std::vector<std::string> lines;

// The test's own home, made before the window: its XDG documents folder is an Arduino copy,
// and its plain Documents folder must not be the one chosen.
static temp_folder *world;

static std::string in_world(const std::string &relative)
{
    return world->path() + relative;
}

// What the test payload's one release asks of a folder.
static void make_arduino_copy(const std::string &relative)
{
    world->make_dir(relative + "libraries");
    world->write(relative + "arduino.txt", "");
}

struct page_state {
    std::string browser_dir, arduino_dir;
    bool next_active;
    lines menu;
    int menu_value;
    lines listing;
};

// What a menu item shows: FLTK draws "&&" as "&" and takes a single "&" as a shortcut mark;
// it draws "@@" as "@" and takes a single "@" for a symbol, drawing none of what follows as text.
static std::string shown(const char *text)
{
    std::string out;
    for (const char *p = text; *p != '\0'; p++) {
        if (*p == '@' && p[1] != '@' && p[1] != '\0')
            break;
        if ((*p == '&' || *p == '@') && p[1] != '\0')
            p++;
        out += *p;
    }
    return out;
}

static lines menu_texts()
{
    lines texts;
    for (int i = 0; i < path_choice->size() - 1; i++)
        texts.push_back(shown(path_choice->menu()[i].text));
    return texts;
}

static lines listing()
{
    lines texts;
    for (int i = 1; i <= folder_browser->size(); i++)
        texts.push_back(folder_browser->text(i));
    return texts;
}

static page_state current_state()
{
    return {browser_dir, arduino_dir, folder_next_button->active() != 0, menu_texts(), path_choice->value(), listing()};
}

static void expect_same_state(const page_state &expected, const page_state &actual)
{
    EXPECT_EQ(expected.browser_dir, actual.browser_dir);
    EXPECT_EQ(expected.arduino_dir, actual.arduino_dir);
    EXPECT_EQ(expected.next_active, actual.next_active);
    EXPECT_EQ(expected.menu, actual.menu);
    EXPECT_EQ(expected.menu_value, actual.menu_value);
    EXPECT_EQ(expected.listing, actual.listing);
}

// The path and every folder above it, by the positions of its slashes, then the drives.
static lines path_and_parents(const std::string &path)
{
    lines items;
    for (size_t end = path.size(); end > 0; end = path.rfind('/', end - 2) + 1) {
        items.push_back(path.substr(0, end));
        if (end == 1)
            break;
    }
    items.push_back("[All Drives]");
    return items;
}

// What FLTK's file browser lists for a folder: the reference for listings this test does not own.
static lines fltk_listing(const char *folder)
{
    Fl_Group::current(NULL);
    Fl_File_Browser reference(0, 0, 100, 100);
    reference.filetype(Fl_File_Browser::DIRECTORIES);
    reference.load(folder, fl_casenumericsort);
    lines texts;
    for (int i = 1; i <= reference.size(); i++)
        texts.push_back(reference.text(i));
    return texts;
}

static page_state at_start;

// Puts the page on a folder as a pick from the path menu followed by a rebuilt menu would.
static void show_folder(const std::string &path)
{
    ASSERT_LT(path.size(), sizeof browser_dir);
    strcpy(browser_dir, path.c_str());
    strcpy(arduino_dir, path.c_str());
    list_browser_dir();
    fill_path_choice();
    test_arduino_dir();
}

static void click_line(const std::string &text, int clicks)
{
    int line = 0;
    for (int i = 1; i <= folder_browser->size(); i++)
        if (text == folder_browser->text(i))
            line = i;
    ASSERT_NE(0, line) << "no line " << text << " in the listing of " << browser_dir;
    folder_browser->value(line);
    Fl::event_clicks(clicks);
    folder_browser->do_callback();
}

static void pick(const std::string &text)
{
    const Fl_Menu_Item *item = NULL;
    for (int i = 0; i < path_choice->size() - 1; i++)
        if (text == shown(path_choice->menu()[i].text))
            item = &path_choice->menu()[i];
    ASSERT_NE(nullptr, item) << "no item " << text;
    path_choice->picked(item);
}

class folder_page_test : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (world != NULL)
            return;
        world = new temp_folder;
        world->write("home/.config/user-dirs.dirs",
                     "# written by the test\nXDG_DOCUMENTS_DIR=\"$HOME/My Documents\"\n");
        world->make_dir("home/Documents/decoy");
        make_arduino_copy("home/My Documents/");
        world->make_dir("home/My Documents/examples/Blink");
        world->make_dir("home/My Documents/hardware");
        world->write("home/My Documents/readme.txt", "a file, not listed");
        make_arduino_copy("home/plain/arduino-1.0/");
        world->make_dir("home/plain/Notes");
        world->make_dir("home/me@a_b&c\\d/inside");
        build_window_once(in_world("home"));
        at_start = current_state();
    }

    static void TearDownTestSuite()
    {
        delete world;
        world = NULL;
    }
};

TEST_F(folder_page_test, starts_in_the_xdg_documents_folder_with_next_active_on_an_arduino_copy)
{
    std::string documents = in_world("home/My Documents/");
    EXPECT_EQ(documents, at_start.browser_dir);
    EXPECT_EQ(documents, at_start.arduino_dir);
    EXPECT_TRUE(at_start.next_active);
    EXPECT_EQ(path_and_parents(documents), at_start.menu);
    EXPECT_EQ(0, at_start.menu_value);
    EXPECT_EQ((lines{"../", "examples/", "hardware/", "libraries/"}), at_start.listing);
    EXPECT_EQ((Fl_Callback *)folder_browser_callback, folder_browser->callback());
    for (int i = 0; i < path_choice->size() - 1; i++)
        EXPECT_EQ((Fl_Callback *)path_choice_callback, path_choice->menu()[i].callback());
}

TEST_F(folder_page_test, browsing_away_from_the_arduino_documents_folder_makes_next_inactive)
{
    std::string documents = in_world("home/My Documents/");
    show_folder(documents);
    EXPECT_TRUE(folder_next_button->active());
    EXPECT_STREQ("1.0-test", version_prefix);
    click_line("examples/", 1);
    EXPECT_EQ(documents + "examples/", arduino_dir);
    EXPECT_FALSE(folder_next_button->active());
    EXPECT_STREQ("", version_prefix);
    pick(documents);
    EXPECT_EQ(documents, arduino_dir);
    EXPECT_TRUE(folder_next_button->active());
}

TEST_F(folder_page_test, a_single_click_selects_and_a_double_click_also_enters)
{
    struct Case {
        const char *from, *line;
        int clicks;
        const char *arduino_dir, *browser_dir;
        bool next_active;
        lines listing;  // after a double click
    };
    const Case cases[] = {
        {"home/", "My Documents/", 0, "home/My Documents/", "home/", true, {}},
        {"home/My Documents/", "examples/", 0, "home/My Documents/examples/", "home/My Documents/", false, {}},
        {"home/My Documents/examples/", "../", 0, "home/My Documents/", "home/My Documents/examples/", true, {}},
        {"home/plain/arduino-1.0/", "../", 0, "home/plain/", "home/plain/arduino-1.0/", false, {}},
        {"home/plain/", "arduino-1.0/", 1, "home/plain/arduino-1.0/", "home/plain/arduino-1.0/", true,
         {"../", "libraries/"}},
        {"home/", "plain/", 1, "home/plain/", "home/plain/", false, {"../", "arduino-1.0/", "Notes/"}},
        {"home/My Documents/examples/", "../", 2, "home/My Documents/", "home/My Documents/", true,
         {"../", "examples/", "hardware/", "libraries/"}},
        {"home/My Documents/", "../", 1, "home/", "home/", false,
         {"../", ".config/", "Documents/", "me@a_b&c\\d/", "My Documents/", "plain/"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.line + " clicks " + std::to_string(c.clicks));
        show_folder(in_world(c.from));
        page_state before = current_state();
        click_line(c.line, c.clicks);
        EXPECT_EQ(in_world(c.arduino_dir), arduino_dir);
        EXPECT_EQ(in_world(c.browser_dir), browser_dir);
        EXPECT_EQ(c.next_active, folder_next_button->active() != 0);
        if (c.clicks == 0) {
            EXPECT_EQ(before.listing, listing());
            EXPECT_EQ(before.menu, menu_texts());
        } else {
            EXPECT_EQ(c.listing, listing());
            EXPECT_EQ(path_and_parents(browser_dir), menu_texts());
            EXPECT_EQ(0, path_choice->value());
            // Used up, so that the next click does not count as one more.
            EXPECT_EQ(-1, Fl::event_clicks());
        }
    }
}

TEST_F(folder_page_test, a_click_where_there_is_no_line_changes_nothing)
{
    show_folder(in_world("home/My Documents/"));
    click_line("examples/", 0);
    page_state before = current_state();
    for (int clicks : {0, 1}) {
        SCOPED_TRACE(clicks);
        folder_browser->deselect();
        ASSERT_EQ(0, folder_browser->value());
        Fl::event_clicks(clicks);
        folder_browser->do_callback();
        expect_same_state(before, current_state());
    }
}

TEST_F(folder_page_test, picking_a_path_lists_it_and_keeps_the_menu)
{
    std::string examples = in_world("home/My Documents/examples/");
    show_folder(examples);
    lines menu = menu_texts();
    struct Case {
        std::string item;
        bool next_active;
        lines listing;
    };
    const Case cases[] = {
        {in_world("home/My Documents/"), true, {"../", "examples/", "hardware/", "libraries/"}},
        {in_world("home/"), false, {"../", ".config/", "Documents/", "me@a_b&c\\d/", "My Documents/", "plain/"}},
        {"/", false, fltk_listing("/")},
        {examples, false, {"../", "Blink/"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        pick(c.item);
        EXPECT_EQ(c.item, browser_dir);
        EXPECT_EQ(c.item, arduino_dir);
        EXPECT_EQ(c.listing, listing());
        EXPECT_EQ(c.next_active, folder_next_button->active() != 0);
        EXPECT_EQ(menu, menu_texts());
        EXPECT_EQ(c.item, shown(path_choice->text()));
    }
}

TEST_F(folder_page_test, all_drives_lists_the_file_systems_and_tests_the_empty_path)
{
    char saved_cwd[PATH_MAX];
    ASSERT_NE(nullptr, getcwd(saved_cwd, sizeof saved_cwd));
    // The empty path is tested like any other, so it is relative to the current folder.
    struct Case {
        const char *cwd;
        bool next_active;
    };
    const Case cases[] = {{"home/plain/", false}, {"home/plain/arduino-1.0/", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cwd);
        show_folder(in_world("home/"));
        ASSERT_EQ(0, chdir(in_world(c.cwd).c_str()));
        pick("[All Drives]");
        EXPECT_STREQ("", browser_dir);
        EXPECT_STREQ("", arduino_dir);
        EXPECT_EQ(fltk_listing(""), listing());
        EXPECT_FALSE(listing().empty());
        EXPECT_EQ(c.next_active, folder_next_button->active() != 0);
    }
    ASSERT_EQ(0, chdir(saved_cwd));
    fill_path_choice();
    EXPECT_EQ((lines{"[All Drives]"}), menu_texts());
}

TEST_F(folder_page_test, menu_items_take_slash_backslash_underscore_ampersand_and_at_literally)
{
    // Paths that do not start with "/" reach the menu's own parsing of "/", "_" and "\\" too.
    std::string special = in_world("home/me@a_b&c\\d/");
    // A backslash separates folders as on Windows, even in a name: the menu then has an item
    // for "me@a_b&c\\" that is no folder on this system.
    lines special_menu = {special, in_world("home/me@a_b&c\\"), in_world("home/")};
    for (const std::string &item : path_and_parents(world->path()))
        special_menu.push_back(item);
    struct Case {
        std::string path;
        lines menu;
    };
    const Case cases[] = {
        {special, special_menu},
        {"C:/Program Files/arduino-0022/", {"C:/Program Files/arduino-0022/", "C:/Program Files/", "C:/", "[All Drives]"}},
        {"_drafts/a&b\\c_/", {"_drafts/a&b\\c_/", "_drafts/a&b\\", "_drafts/", "[All Drives]"}},
        {"D:\\old\\", {"D:\\old\\", "D:\\", "[All Drives]"}},
        {"@work/me@home/", {"@work/me@home/", "@work/", "[All Drives]"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        show_folder(c.path);
        EXPECT_EQ(c.menu, menu_texts());
        for (int i = 0; i < path_choice->size() - 1; i++) {
            SCOPED_TRACE(path_choice->menu()[i].text);
            EXPECT_EQ(0, path_choice->menu()[i].flags);
            EXPECT_FALSE(path_choice->menu()[i].submenu());
        }
    }
    show_folder(special);
    click_line("inside/", 1);
    ASSERT_EQ(special + "inside/", browser_dir);
    pick(special);
    EXPECT_EQ(special, browser_dir);
    EXPECT_EQ((lines{"../", "inside/"}), listing());
}

TEST_F(folder_page_test, paths_are_cut_at_259_characters)
{
    // A folder whose path has 250 characters, holding an Arduino copy whose path does not fit.
    std::string base = in_world("long/");
    base += std::string(249 - base.size(), 'p') + "/";
    ASSERT_EQ(250u, base.size());
    make_arduino_copy(base.substr(world->path().size()) + "arduino-1.0.5/");
    show_folder(base);
    click_line("arduino-1.0.5/", 0);
    EXPECT_EQ(base + "arduino-1", arduino_dir);
    EXPECT_EQ(base, browser_dir);
    EXPECT_FALSE(folder_next_button->active());
    click_line("arduino-1.0.5/", 1);
    EXPECT_EQ(base + "arduino-1", browser_dir);
    EXPECT_EQ(lines{}, listing());
    EXPECT_EQ(base + "arduino-1", menu_texts()[0]);
    EXPECT_EQ(base, menu_texts()[1]);

    // A folder of exactly 259 characters: nothing more is appended.
    std::string full = in_world("full/");
    full += std::string(258 - full.size(), 'f') + "/";
    ASSERT_EQ(259u, full.size());
    world->make_dir(full.substr(world->path().size()) + "sub");
    show_folder(full);
    click_line("sub/", 0);
    EXPECT_EQ(full, arduino_dir);

    // Only a start folder reaches 260 characters; picked again from the menu it is cut too.
    std::string start = full.substr(0, 258) + "x/";
    ASSERT_EQ(260u, start.size());
    show_folder(start);
    pick(in_world("full/"));
    pick(start);
    EXPECT_EQ(start.substr(0, 259), browser_dir);
    EXPECT_EQ(start.substr(0, 259), arduino_dir);
}

// The status as FLTK draws a label aligned left, 3 pixels kept free on each side, is whole.
static bool fits_its_line(const char *status)
{
    fl_font(folder_status_label->labelfont(), folder_status_label->labelsize());
    return fl_width(status) <= folder_status_label->w() - 6;
}

// The line under the list says why Next is inactive, whole on that line, and nothing while it
// is active; a read-only disk is a tmpfs of the test's own, which only root may mount.
TEST_F(folder_page_test, the_status_line_says_why_next_is_inactive)
{
    world->make_dir("home/old/arduino-0017/lib");
    world->write("home/old/arduino-0017/lib/pde.jar", "");
    make_arduino_copy("home/readonly/");
    std::string readonly = in_world("home/readonly/");
    bool mounted = geteuid() == 0 && mount("tmpfs", readonly.c_str(), "tmpfs", 0, "size=1m") == 0;
    if (mounted) {
        make_arduino_copy("home/readonly/");
        mounted = mount(NULL, readonly.c_str(), NULL, MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
    }
    // A link others could have re-pointed, where the install would write; a copy whose link
    // leads nowhere.
    make_arduino_copy("home/linked/");
    world->make_dir("open/libraries");
    ASSERT_EQ(0, chmod(in_world("open/").c_str(), 0777));
    ASSERT_EQ(0, rmdir(in_world("home/linked/libraries").c_str()));
    ASSERT_EQ(0, symlink(in_world("open/libraries").c_str(), in_world("home/linked/libraries").c_str()));
    world->write("home/copied/arduino.txt", "");
    ASSERT_EQ(0, symlink("../doc/libraries", in_world("home/copied/libraries").c_str()));
    struct Case {
        const char *folder;
        bool next_active;
        const char *status;
    };
    const Case cases[] = {
        {"home/linked/", false, "Its link \"libraries\" passes a folder others may change: make it a real folder."},
        {"home/copied/", false, "Its link \"libraries\" leads nowhere: make the copy with scripts/copy-arduino."},
        {"home/plain/", false, "Not an Arduino folder: choose the folder that holds the Arduino software."},
        {"home/old/arduino-0017/", false, "This Arduino release is not supported; the add-on supports 1.0-test."},
        {"home/readonly/", false, "This folder is on a read-only disk: choose a copy of Arduino you can write."},
        {"home/plain/arduino-1.0/", true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        if (!mounted && strcmp(c.folder, "home/readonly/") == 0) {
            printf("skipped %s: needs root to mount a read-only disk\n", c.folder);
            continue;
        }
        show_folder(in_world(c.folder));
        EXPECT_EQ(c.next_active, folder_next_button->active() != 0);
        EXPECT_STREQ(c.status, folder_status_label->label());
        EXPECT_TRUE(fits_its_line(c.status));
    }
    if (mounted)
        umount2(readonly.c_str(), MNT_DETACH);
}

// For a user who may not write into a recognised folder, the way out: a folder of root's, as a
// packaged Arduino is, needs a copy of one's own; another user's folder, its owner.
TEST_F(folder_page_test, a_folder_the_user_may_not_write_says_whose_it_is)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give folders away and run the page as nobody";
    struct passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nullptr, nobody);
    make_arduino_copy("home/system/");
    make_arduino_copy("home/someone/");
    ASSERT_EQ(0, chown(in_world("home/someone/").c_str(), nobody->pw_uid + 1, nobody->pw_gid));
    // Only the test's own folders are opened to nobody; the temporary directory above them is.
    for (const char *level : {"", "home/"})
        ASSERT_EQ(0, chmod(in_world(level).c_str(), 0755)) << level;
    struct Case {
        const char *folder, *status;
    };
    const Case cases[] = {
        {"home/system/", "A system folder: make a copy of your own with scripts/copy-arduino."},
        {"home/someone/", "This user may not write here: run the installer as the folder's owner."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        fflush(NULL);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgroups(0, NULL) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(3);
            show_folder(in_world(c.folder));
            if (folder_next_button->active())
                _exit(1);
            if (!fits_its_line(c.status))
                _exit(4);
            _exit(strcmp(c.status, folder_status_label->label()) == 0 ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status)) << "1: Next active; 2: another status; 3: could not become nobody; 4: wider than its line";
    }
}
