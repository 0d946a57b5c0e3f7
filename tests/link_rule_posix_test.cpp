// Which links below the Arduino folder a run follows: only one that nobody with fewer rights
// than the run could have laid or turned elsewhere. Each case goes through the real install,
// verify and uninstall, the uninstall also after the link was spoiled; and the confinement
// decides on a link again at every call, as it stands then.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "platform/file_system.h"
#include "tests/support/access_times.h"
#include "tests/support/arduino_fixture.h"
#include "tests/support/cli_run.h"
#include "tests/support/file_tree.h"
#include "tests/support/owned_tree.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// owned_tree of a row's folder, the run's own output files left out.
file_tree row_tree(const std::string &folder)
{
    file_tree state = owned_tree(folder);
    state.erase("cli.out");
    state.erase("cli.err");
    return state;
}

// When each file below folder was last read. Links are left out: the walk reads one it passes
// to tell where it leads; and a directory's time moves as read_times lists it.
std::map<std::string, long> file_read_times(const std::string &folder)
{
    std::map<std::string, long> times = read_times(folder);
    for (auto item = times.begin(); item != times.end();)
        item = fs::is_regular_file(fs::symlink_status(item->first)) ? std::next(item) : times.erase(item);
    return times;
}

// Gives path, a link itself rather than what it leads to, and everything below it to nobody.
void give_to_nobody(const std::string &path)
{
    struct passwd *nobody = getpwnam("nobody");
    if (fs::is_directory(fs::symlink_status(path))) {
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(path))
            ASSERT_EQ(0, lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid)) << entry.path();
    }
    ASSERT_EQ(0, lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid)) << path;
}

// Puts a new link to target at link in one rename, as someone turning a link elsewhere would.
void swap_link(const std::string &target, const std::string &link)
{
    fs::create_symlink(target, link + ".new");
    fs::rename(link + ".new", link);
}

std::string first_line(const std::string &text)
{
    return text.substr(0, text.find('\n'));
}

std::string link_at(const std::string &level, const std::string &owner)
{
    return "The Arduino folder holds a link at \"" + level + "\", which belongs to " + owner;
}

std::string owned_by_other(const std::string &level, const std::string &owner)
{
    return link_at(level, owner) +
           ": the installer follows a link only when it belongs to the system or to the user running it.";
}

std::string in_others_folder(const std::string &level, const std::string &owner, const std::string &folder,
                             const std::string &folder_owner)
{
    return link_at(level, owner) + ", and the folder \"" + folder + "\" on its way or where it leads belongs to " +
           folder_owner + ": the installer follows no link that another user could have changed.";
}

std::string in_open_folder(const std::string &level, const std::string &owner, const std::string &folder)
{
    return link_at(level, owner) + ", and other users may change the folder \"" + folder +
           "\" on its way or where it leads: the installer follows no link that another user could have changed.";
}

std::string never_followed(const std::string &level)
{
    return "The Arduino folder holds a link at \"" + level + "\": the installer follows no link in it.";
}

// A case's folders, root's unless it says otherwise: the release in arduino, whose libraries is
// a link to target below elsewhere, which holds the user's own library.
struct layout {
    std::string row, arduino, elsewhere, target;
};

// A change after the install that the followed link no longer passes, what the uninstall then
// says, and the change undone.
struct spoil {
    const char *what;
    std::function<std::string(const layout &)> apply;
    std::function<void(const layout &)> undo;
};

struct link_case {
    const char *what;
    bool nobodys_run;
    // Changes the layout; returns the install's refusal, or "" when the link is followed.
    std::function<std::string(layout &)> lay;
    std::vector<spoil> spoils;
};

class link_rule : public testing::Test {
protected:
    temp_folder scratch;
    std::string base;
    struct passwd *nobody = getpwnam("nobody");
    std::string nobodys_program;

    void SetUp() override
    {
        if (geteuid() != 0 || nobody == NULL)
            GTEST_SKIP() << "needs root and the user nobody: runs of both, links of both";
        // Folders others may write would fail the rule where a case does not mean them to.
        umask(022);
        chmod(scratch.path().c_str(), 0755);
        // The messages name the folders as the walk from "/" finds them.
        base = fs::canonical(scratch.path()).string() + "/";
        // The build folder may lie where nobody may not enter.
        nobodys_program = base + "vantorix_cli";
        fs::copy_file(VANTORIX_BIN_DIR "/vantorix_cli", nobodys_program);
    }

    void TearDown() override { end_confinement(); }

    layout lay_out(const std::string &row)
    {
        layout l = {row, row + "arduino/", row + "elsewhere/", row + "elsewhere/libraries/"};
        fs::create_directory(row);
        EXPECT_EQ(0, make_arduino_folder(l.arduino, "0022"));
        make_tree(l.elsewhere, {"libraries/Mine/Mine.h=the user's own library\n"});
        fs::remove(l.arduino + "libraries");
        fs::create_symlink(row + "elsewhere/libraries", l.arduino + "libraries");
        return l;
    }

    // The command line run as root, or as nobody from nobody's copy of it.
    program_run run(bool as_nobody, const std::vector<std::string> &arguments, const std::string &row)
    {
        if (!as_nobody)
            return run_cli(arguments, row);
        return run_program_as(*nobody, nobodys_program, arguments, row);
    }

    // The run refused before its first write, saying refusal: nothing in the row changed, and
    // nothing outside the Arduino folder even read.
    void expect_refused(bool as_nobody, const std::vector<std::string> &command, const layout &l,
                        const std::string &refusal)
    {
        file_tree before = row_tree(l.row);
        set_long_past(l.elsewhere);
        std::map<std::string, long> times = file_read_times(l.elsewhere);
        program_run refused = run(as_nobody, command, l.row);
        EXPECT_EQ(1, refused.status) << refused.out;
        EXPECT_EQ(refusal, first_line(refused.err));
        EXPECT_EQ(times, file_read_times(l.elsewhere));
        EXPECT_EQ(std::vector<std::string>{}, differences(before, row_tree(l.row)));
    }
};

}

TEST_F(link_rule, a_link_is_followed_only_when_no_one_with_fewer_rights_could_have_laid_or_turned_it)
{
    // What an install of every library writes into a plain libraries folder.
    std::string plain = base + "plain/";
    ASSERT_EQ(0, make_arduino_folder(plain, "0022"));
    ASSERT_EQ(0, run_cli({"install", plain, "--libraries=all"}, base).status);
    file_tree installed_libraries = read_tree(plain + "libraries/");

    const spoil link_given_to_nobody = {
        "the link given to nobody",
        [](const layout &l) {
            give_to_nobody(l.arduino + "libraries");
            return owned_by_other("libraries", "nobody");
        },
        [](const layout &l) { lchown((l.arduino + "libraries").c_str(), 0, 0); }};
    const spoil record_behind_roots_link = {
        "the record folder moved out, root's link in its place",
        [](const layout &l) {
            fs::rename(l.arduino + "vantorix-record", l.elsewhere + "record");
            fs::create_symlink(l.elsewhere + "record", l.arduino + "vantorix-record");
            return never_followed("vantorix-record");
        },
        [](const layout &l) {
            fs::remove(l.arduino + "vantorix-record");
            fs::rename(l.elsewhere + "record", l.arduino + "vantorix-record");
        }};
    const link_case cases[] = {
        // Followed; and once spoiled after the install, refused by the uninstall.
        {"root's link in root's folder", false, [](layout &) { return ""; },
         {link_given_to_nobody, record_behind_roots_link}},
        {"nobody's link to nobody's folder, in nobody's folder, by nobody's run", true,
         [](layout &l) {
             give_to_nobody(l.arduino);
             give_to_nobody(l.elsewhere);
             return "";
         },
         {{"where it leads opened to others",
           [](const layout &l) {
               chmod(l.elsewhere.c_str(), 0777);
               return in_open_folder("libraries", "nobody", l.elsewhere);
           },
           [](const layout &l) { chmod(l.elsewhere.c_str(), 0755); }}}},
        {"a relative link of root's", false,
         [](layout &l) {
             swap_link("../elsewhere/libraries", l.arduino + "libraries");
             make_tree(l.elsewhere, {"theirs/libraries/"});
             give_to_nobody(l.elsewhere + "theirs");
             return "";
         },
         {{"swapped for one to a folder of nobody's",
           [](const layout &l) {
               swap_link("../elsewhere/theirs/libraries", l.arduino + "libraries");
               return in_others_folder("libraries", "root", l.elsewhere + "theirs/", "nobody");
           },
           [](const layout &l) { swap_link("../elsewhere/libraries", l.arduino + "libraries"); }}}},
        {"the Arduino folder's parent others may write, with the sticky bit", false,
         [](layout &l) {
             fs::create_directory(l.row + "open");
             chmod((l.row + "open").c_str(), 01777);
             fs::rename(l.arduino, l.row + "open/arduino");
             l.arduino = l.row + "open/arduino/";
             return "";
         },
         {{"the sticky bit taken off",
           [](const layout &l) {
               chmod((l.row + "open").c_str(), 0777);
               return in_open_folder("libraries", "root", l.row + "open/");
           },
           [](const layout &l) { chmod((l.row + "open").c_str(), 01777); }}}},
        // Refused before the install's first write.
        {"the Arduino folder's parent others may write", false,
         [](layout &l) {
             fs::create_directory(l.row + "open");
             chmod((l.row + "open").c_str(), 0777);
             fs::rename(l.arduino, l.row + "open/arduino");
             l.arduino = l.row + "open/arduino/";
             return in_open_folder("libraries", "root", l.row + "open/");
         },
         {}},
        {"nobody's link in nobody's folder, by root's run", false,
         [](layout &l) {
             give_to_nobody(l.arduino);
             return in_others_folder("libraries", "nobody", l.arduino, "nobody");
         },
         {}},
        {"root's link in nobody's folder, by root's run", false,
         [](layout &l) {
             give_to_nobody(l.arduino);
             lchown((l.arduino + "libraries").c_str(), 0, 0);
             return in_others_folder("libraries", "root", l.arduino, "nobody");
         },
         {}},
        {"nobody's link in root's folder", false,
         [](layout &l) {
             give_to_nobody(l.arduino + "libraries");
             return owned_by_other("libraries", "nobody");
         },
         {}},
        {"where it leads lies in a folder others may write", false,
         [](layout &l) {
             chmod(l.elsewhere.c_str(), 0777);
             return in_open_folder("libraries", "root", l.elsewhere);
         },
         {}},
        {"where it leads others may write", false,
         [](layout &l) {
             chmod(l.target.c_str(), 0777);
             return in_open_folder("libraries", "root", l.target);
         },
         {}},
        {"it leads to root's link into a folder others may write", false,
         [](layout &l) {
             make_tree(l.elsewhere, {"open/libraries/"});
             chmod((l.elsewhere + "open").c_str(), 0777);
             fs::create_symlink(l.elsewhere + "open/libraries", l.elsewhere + "hop");
             swap_link(l.elsewhere + "hop", l.arduino + "libraries");
             return in_open_folder("libraries", "root", l.elsewhere + "open/");
         },
         {}},
        {"it leads to nobody's link", false,
         [](layout &l) {
             fs::create_symlink(l.target, l.elsewhere + "hop");
             give_to_nobody(l.elsewhere + "hop");
             swap_link(l.elsewhere + "hop", l.arduino + "libraries");
             return in_others_folder("libraries", "root", l.elsewhere + "hop", "nobody");
         },
         {}},
        {"root's link below a folder of nobody's in root's folder", false,
         [](layout &l) {
             fs::rename(l.arduino + "hardware/tools/avr/bin", l.elsewhere + "bin");
             fs::create_symlink(l.elsewhere + "bin", l.arduino + "hardware/tools/avr/bin");
             give_to_nobody(l.arduino + "hardware/tools");
             lchown((l.arduino + "hardware/tools/avr").c_str(), 0, 0);
             lchown((l.arduino + "hardware/tools/avr/bin").c_str(), 0, 0);
             return in_others_folder("hardware/tools/avr/bin", "root", l.arduino + "hardware/tools/", "nobody");
         },
         {}},
        {"root's link at the record folder", false,
         [](layout &l) {
             // A record there would be read, were the link followed.
             make_tree(l.elsewhere, {"record/record.txt=vantorix record 1\n"});
             fs::create_symlink(l.elsewhere + "record", l.arduino + "vantorix-record");
             return never_followed("vantorix-record");
         },
         {}},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const link_case &c = cases[i];
        SCOPED_TRACE(c.what);
        layout l = lay_out(base + std::to_string(i) + "/");
        std::string refusal = c.lay(l);
        std::vector<std::string> install = {"install", l.arduino, "--libraries=all"};
        std::vector<std::string> uninstall = {"uninstall", l.arduino};
        if (!refusal.empty()) {
            expect_refused(c.nobodys_run, install, l, refusal);
            continue;
        }
        file_tree before = row_tree(l.row), target = read_tree(l.target);
        program_run installed = run(c.nobodys_run, install, l.row);
        ASSERT_EQ(0, installed.status) << installed.err;
        target.insert(installed_libraries.begin(), installed_libraries.end());
        EXPECT_EQ(tree_items(target), tree_items(read_tree(l.target)));
        if (c.nobodys_run) {
            for (const std::string &folder : {l.arduino, l.target})
                for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
                    struct stat status;
                    ASSERT_EQ(0, lstat(entry.path().c_str(), &status));
                    EXPECT_EQ(nobody->pw_uid, status.st_uid) << entry.path();
                }
        }
        program_run verified = run(c.nobodys_run, {"verify", l.arduino, "--libraries=all"}, l.row);
        EXPECT_EQ(0, verified.status) << verified.out << verified.err;
        for (const spoil &s : c.spoils) {
            SCOPED_TRACE(s.what);
            expect_refused(c.nobodys_run, uninstall, l, s.apply(l));
            s.undo(l);
        }
        program_run undone = run(c.nobodys_run, uninstall, l.row);
        EXPECT_EQ(0, undone.status) << undone.err;
        EXPECT_NE(std::string::npos, undone.out.find("The Arduino folder is as it was before the add-on.\n"))
            << undone.out;
        EXPECT_EQ(std::vector<std::string>{}, differences(before, row_tree(l.row)));
    }
}

// Between two calls the link is turned elsewhere: each call decides on it as it stands then.
TEST_F(link_rule, each_call_decides_on_the_link_as_it_stands_then)
{
    std::string root = base + "arduino/", link = root + "libraries";
    make_tree(base, {"arduino/", "A/probe=A\n", "B/probe=B\n", "C/probe=C\n", "open/D/probe=D\n"});
    chmod((base + "open").c_str(), 0777);
    struct swap {
        const char *what;
        const char *leads_to;
        bool nobodys;
        int refused_for;  // -1 when followed
        std::string directory;
    };
    const swap swaps[] = {
        {"root's link to A", "A", false, -1, ""},
        {"nobody's link to B", "B", true, LINK_OWNED_BY_OTHER, link},
        {"root's link to C", "C", false, -1, ""},
        {"root's link into a folder others may write", "open/D", false, LINK_IN_OPEN_FOLDER, base + "open/"},
    };
    struct call {
        const char *what;
        std::function<int(const std::string &through)> make;
    };
    const call calls[] = {
        {"create_new_file",
         [](const std::string &through) {
             FILE *made = create_new_file((through + "made.txt").c_str(), NULL);
             return made != NULL ? fclose(made) : -1;
         }},
        {"make_directory", [](const std::string &through) { return make_directory((through + "made/").c_str()); }},
        {"file_status",
         [](const std::string &through) {
             struct stat status;
             return file_status((through + "probe").c_str(), &status);
         }},
    };
    fs::create_symlink(base + "A", link);
    ASSERT_EQ(0, confine_file_work(root.c_str()));
    for (const swap &s : swaps) {
        SCOPED_TRACE(s.what);
        std::string target = base + s.leads_to + "/";
        swap_link(base + s.leads_to, link);
        if (s.nobodys)
            give_to_nobody(link);
        file_tree before = owned_tree(target);
        for (const call &c : calls) {
            SCOPED_TRACE(c.what);
            errno = 0;
            int made = c.make(link + "/");
            if (s.refused_for < 0) {
                EXPECT_EQ(0, made) << strerror(errno);
                continue;
            }
            EXPECT_EQ(-1, made);
            EXPECT_EQ(ELOOP, errno);
            EXPECT_EQ(link, confinement_refusal());
            EXPECT_EQ(s.refused_for, confinement_refusal_reason().reason);
            EXPECT_EQ(s.directory, confinement_refusal_reason().directory);
        }
        if (s.refused_for < 0)
            EXPECT_EQ((std::vector<std::string>{"made.txt=", "made/", "probe=" + read_file(target + "probe")}),
                      tree_items(read_tree(target)));
        else
            EXPECT_EQ(std::vector<std::string>{}, differences(before, owned_tree(target)));
    }
    end_confinement();
}
