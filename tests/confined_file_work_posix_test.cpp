// Root's file work confined to a folder that nobody owns: links, hard links and swapped
// directories planted at each level are refused with the level named, and nothing outside the
// folder is changed, read or made.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "platform/file_system.h"
#include "tests/support/file_tree.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// What the folder's user laid before the run, below the Arduino folder, and what lies outside.
const std::vector<std::string> arduino_items = {
    "lib/keywords.txt=the release's keywords\n",
    "lib/pde.jar=the editor's jar\n",
    "hardware/zorbel/",
    "examples/",
    "vantorix-record/record.txt=vantorix record 1\n",
    "vantorix-record/lock=",
    "vantorix-record/originals/lib/keywords.txt=the kept keywords\n",
};
// The names under dir/ repeat ones used inside the Arduino folder, so a call that followed a
// planted link would find a real file there. A failure then comes from the refusal and not from a
// missing file.
const std::vector<std::string> outside_items = {
    "victim.txt=root's own file\n",
    "readable.txt=root's file that anyone may read\n",
    "dir/victim.txt=root's file in a folder anyone may write\n",
    "dir/keywords.txt=root's keywords\n",
    "empty/",
};

// Everything outside as it stands, with each file's access time: a read changes it, since the
// sentinel's files were last read long before they were last written.
struct sentinel {
    file_tree tree;
    std::map<std::string, long> read_times;
};

// Access times in whole seconds, keyed by path. lstat takes a link's own time instead of its
// target's, and an entry whose status cannot be had is left out.
std::map<std::string, long> read_times(const std::string &folder)
{
    std::map<std::string, long> times;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
        struct stat status;
        if (lstat(entry.path().c_str(), &status) == 0)
            times[entry.path().string()] = (long)status.st_atim.tv_sec;
    }
    return times;
}

// Takes the state to compare with later. The order matters: read_tree reads the files and so moves
// their access times, which are set back only afterwards, and the times are recorded last.
sentinel watch(const std::string &folder)
{
    sentinel watched;
    watched.tree = read_tree(folder);
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
        // The first element sets the access time far back; UTIME_OMIT keeps the modification time,
        // so the access time ends up the older of the two.
        struct timespec times[2] = {{946684800, 0}, {0, UTIME_OMIT}};
        utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    watched.read_times = read_times(folder);
    return watched;
}

// Gives everything below folder, and the folder, to the user.
void give_to(const std::string &folder, uid_t user, gid_t group)
{
    // lchown changes a link itself and leaves its target alone. The iterator does not yield the
    // folder it starts from, hence the separate call after the loop. A failed assertion only
    // leaves this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
        ASSERT_EQ(0, lchown(entry.path().c_str(), user, group)) << entry.path();
    ASSERT_EQ(0, lchown(folder.c_str(), user, group));
}

// Root's files outside: dir/ and empty/ open to everyone, so that only the confinement keeps
// the run out of them; victim.txt root's alone, readable.txt readable by anyone.
void set_outside_modes(const std::string &folder)
{
    // Folders get 0777 whatever their name. Among the files, dir/victim.txt gets 0666 through its
    // parent's name, readable.txt 0644, and the victim.txt at the top 0600.
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        bool open = entry.path().parent_path().filename() == "dir" || name == "dir" || name == "empty";
        chmod(entry.path().c_str(), entry.is_directory() ? 0777
                                    : open               ? 0666
                                    : name == "readable.txt" ? 0644
                                                             : 0600);
    }
}

// Builds the two sibling folders as root and skips the test when the process is not root or there
// is no user nobody. The tests then choose whether to hand the Arduino folder to nobody before
// they confine the work.
class confined_as_root : public testing::Test {
protected:
    temp_folder root;
    // Both are built from root, which must therefore stay declared before them. As siblings they
    // let a path such as arduino/lib/../../outside lead from one to the other.
    std::string arduino = root.path() + "arduino/", outside = root.path() + "outside/";
    // Points into the C library's static storage, which a later getpwnam or getpwuid call may
    // overwrite. It is null when the system has no such user.
    struct passwd *nobody = getpwnam("nobody");

    void SetUp() override
    {
        if (geteuid() != 0 || nobody == NULL)
            GTEST_SKIP() << "needs root and the user nobody: the folder is nobody's, the run root's";
        make_tree(arduino, arduino_items);
        make_tree(outside, outside_items);
        set_outside_modes(outside);
    }

    // Runs after a failed assertion too, so the next test does not start confined. After a test
    // that ended the confinement itself this is a second call, which end_confinement has to
    // accept.
    void TearDown() override { end_confinement(); }
};

// A row: what the folder's user laid, the call root's run makes, and how it ends.
struct planted_case {
    const char *what;
    std::function<void(const std::string &arduino, const std::string &outside)> plant;
    std::function<int(const std::string &arduino)> call;
    // The cause is the errno expected with a failure. A 0 there leaves errno unchecked, for a row
    // whose -1 comes from the row's own test of the answer and not from a failed call.
    int result, cause;
    const char *refused;  // the level named, below the Arduino folder; null when none
};

// Puts a link where something may already stand: create_symlink fails on an existing name, so that
// is removed first, with its contents if it is a folder. remove_all does not follow a link. The
// target is stored as given and need not exist.
void link_to(const std::string &target, const std::string &link)
{
    fs::remove_all(link);
    fs::create_symlink(target, link);
}

// Writes text as well as making the file, so that a file made through a planted link would show up
// in the tree outside. The result of fclose counts because buffered bytes may only be written
// there.
int new_file(const std::string &path)
{
    FILE *file = create_new_file(path.c_str(), NULL);
    if (file == NULL)
        return -1;
    fputs("written by root's run\n", file);
    return fclose(file) == 0 ? 0 : -1;
}

int read_plain(const std::string &path)
{
    std::string bytes;
    return read_plain_file(path.c_str(), bytes);
}

// Reads a byte because opening alone leaves the access time as it was; only a real read would show
// in read_times. An empty file gives -1 as well.
int read_opened(const std::string &path)
{
    FILE *file = open_file_for_reading(path.c_str());
    if (file == NULL)
        return -1;
    char byte;
    size_t got = fread(&byte, 1, 1, file);
    fclose(file);
    return got == 1 ? 0 : -1;
}

int listed(const std::string &path)
{
    std::vector<std::string> names;
    return list_directory(path.c_str(), names);
}

}

// Each row gets its own pair of folders, is planted as root, makes one call under confinement and
// is judged after the confinement has ended. Besides the result, the access times and the contents
// outside must be unchanged, so a call that fails but has already read or written through a link
// is caught too.
TEST_F(confined_as_root, a_planted_link_or_hard_link_is_refused_and_nothing_outside_is_touched)
{
    // The expected causes tell the rules apart: ELOOP for a link or a ".." level, with the level
    // named; EMLINK for a file with a second name; EACCES where the folder owner's rights do not
    // reach; EPERM for a copy that belongs to someone else.
    const planted_case cases[] = {
        // The Arduino folder's own subfolders swapped for links out of it.
        {"lib swapped for a link", [](auto a, auto o) { link_to(o + "dir", a + "lib"); },
         [](auto a) { return new_file(a + "lib/keywords.txt.k3Qz"); }, -1, ELOOP, "lib"},
        {"lib swapped for a link, the keywords replaced", [](auto a, auto o) { link_to(o + "dir", a + "lib"); },
         [](auto a) { return replace_file((a + "hardware/zorbel/x").c_str(), (a + "lib/keywords.txt").c_str()); },
         -1, ELOOP, "lib"},
        {"lib swapped for a link, its keywords read", [](auto a, auto o) { link_to(o + "dir", a + "lib"); },
         [](auto a) { return read_opened(a + "lib/keywords.txt"); }, -1, ELOOP, "lib"},
        {"hardware swapped for a link, a folder of it removed",
         [](auto a, auto o) { link_to(o, a + "hardware"); },
         [](auto a) { return remove_directory((a + "hardware/empty").c_str()); }, -1, ELOOP, "hardware"},
        {"libraries a link, a library made in it", [](auto a, auto o) { link_to(o + "empty", a + "libraries"); },
         [](auto a) { return make_directory((a + "libraries/OneWire/").c_str()); }, -1, ELOOP, "libraries"},
        {"examples a link, listed", [](auto a, auto o) { link_to(o + "dir", a + "examples"); },
         [](auto a) { return listed(a + "examples/"); }, -1, ELOOP, "examples"},
        {"examples a link, its status", [](auto a, auto o) { link_to(o + "dir", a + "examples"); },
         [](auto a) {
             // The file dir/victim.txt exists outside, so following the link would give a status
             // and 0.
             struct stat status;
             return file_status((a + "examples/victim.txt").c_str(), &status);
         },
         -1, ELOOP, "examples"},
        {"a \"..\" level", [](auto, auto) {}, [](auto a) { return read_plain(a + "lib/../../outside/dir/victim.txt"); },
         -1, ELOOP, "lib/.."},
        // A file's own place.
        {"the keywords a link, read", [](auto a, auto o) { link_to(o + "dir/victim.txt", a + "lib/keywords.txt"); },
         [](auto a) { return read_opened(a + "lib/keywords.txt"); }, -1, ELOOP, "lib/keywords.txt"},
        {"the keywords a link, given a mode",
         [](auto a, auto o) { link_to(o + "dir/victim.txt", a + "lib/keywords.txt"); },
         [](auto a) { return change_mode((a + "lib/keywords.txt").c_str(), 0666); }, -1, ELOOP, "lib/keywords.txt"},
        {"the keywords a link, put on the disk",
         [](auto a, auto o) { link_to(o + "dir/victim.txt", a + "lib/keywords.txt"); },
         [](auto a) { return make_path_durable((a + "lib/keywords.txt").c_str()); }, -1, ELOOP, "lib/keywords.txt"},
        {"the keywords a link, removed: the link goes",
         [](auto a, auto o) { link_to(o + "dir/victim.txt", a + "lib/keywords.txt"); },
         [](auto a) { return remove_file((a + "lib/keywords.txt").c_str()); }, 0, 0, nullptr},
        {"the keywords a link, replaced: the link gives way",
         [](auto a, auto o) { link_to(o + "dir/victim.txt", a + "lib/keywords.txt"); },
         [](auto a) {
             // The new file is made beside the link and then moved over its name. Success alone is
             // not enough here: the comparison of the outside tree shows that the link's target
             // kept its content.
             return new_file(a + "lib/keywords.txt.k3Qz") == 0
                        ? replace_file((a + "lib/keywords.txt.k3Qz").c_str(), (a + "lib/keywords.txt").c_str())
                        : -1;
         },
         0, 0, nullptr},
        {"a tagged file a link, removed as ours",
         [](auto a, auto o) { link_to(o + "dir/victim.txt", a + "lib/keywords.txt.k3Qz"); },
         [](auto a) { return remove_own_file((a + "lib/keywords.txt.k3Qz").c_str()) == 1 ? 0 : -1; }, -1, 0,
         nullptr},
        {"the keywords a hard link to root's file",
         [](auto a, auto o) {
             // readable.txt has mode 0644, so nobody's rights would allow this read. Only the
             // file's second name can stop it, hence EMLINK.
             fs::remove(a + "lib/keywords.txt");
             fs::create_hard_link(o + "readable.txt", a + "lib/keywords.txt");
         },
         [](auto a) { return read_plain(a + "lib/keywords.txt"); }, -1, EMLINK, nullptr},
        {"the keywords a hard link to root's file, opened with nobody's rights",
         [](auto a, auto o) {
             // This one has mode 0600 and belongs to root, so the call ends in EACCES where the
             // row above, with a readable file, expects EMLINK.
             fs::remove(a + "lib/keywords.txt");
             fs::create_hard_link(o + "victim.txt", a + "lib/keywords.txt");
         },
         [](auto a) { return read_opened(a + "lib/keywords.txt"); }, -1, EACCES, nullptr},
        // The record's folder, its lock, the record and the copies.
        {"vantorix-record a link, its lock taken", [](auto a, auto o) { link_to(o + "empty", a + "vantorix-record"); },
         [](auto a) { return lock_file((a + "vantorix-record/lock").c_str()) >= 0 ? 0 : -1; }, -1, ELOOP,
         "vantorix-record"},
        {"the lock a link", [](auto a, auto o) { link_to(o + "dir/victim.txt", a + "vantorix-record/lock"); },
         [](auto a) { return lock_file((a + "vantorix-record/lock").c_str()) >= 0 ? 0 : -1; }, -1, ELOOP,
         "vantorix-record/lock"},
        {"the record a link", [](auto a, auto o) { link_to(o + "dir/victim.txt", a + "vantorix-record/record.txt"); },
         [](auto a) { return read_plain(a + "vantorix-record/record.txt"); }, -1, ELOOP,
         "vantorix-record/record.txt"},
        {"the record a hard link",
         [](auto a, auto o) {
             fs::remove(a + "vantorix-record/record.txt");
             fs::create_hard_link(o + "readable.txt", a + "vantorix-record/record.txt");
         },
         [](auto a) { return read_plain(a + "vantorix-record/record.txt"); }, -1, EMLINK, nullptr},
        {"originals a link, a copy made in it",
         [](auto a, auto o) { link_to(o + "dir", a + "vantorix-record/originals"); },
         [](auto a) { return new_file(a + "vantorix-record/originals/lib/keywords.txt.k3Qz"); }, -1, ELOOP,
         "vantorix-record/originals"},
        {"originals a link, a copy restored from it",
         [](auto a, auto o) { link_to(o + "dir", a + "vantorix-record/originals"); },
         [](auto a) { return read_plain(a + "vantorix-record/originals/keywords.txt"); }, -1, ELOOP,
         "vantorix-record/originals"},
        {"originals a link, a copy removed from it",
         [](auto a, auto o) { link_to(o + "dir", a + "vantorix-record/originals"); },
         [](auto a) { return remove_file((a + "vantorix-record/originals/keywords.txt").c_str()); }, -1, ELOOP,
         "vantorix-record/originals"},
        {"a copy's folder a link", [](auto a, auto o) { link_to(o + "dir", a + "vantorix-record/originals/lib"); },
         [](auto a) { return trusted_entry((a + "vantorix-record/originals/lib/keywords.txt").c_str()); }, -1, ELOOP,
         "vantorix-record/originals/lib"},
        {"a copy a link",
         [](auto a, auto o) { link_to(o + "dir/victim.txt", a + "vantorix-record/originals/lib/keywords.txt"); },
         [](auto a) { return trusted_entry((a + "vantorix-record/originals/lib/keywords.txt").c_str()); }, -1, ELOOP,
         "vantorix-record/originals/lib/keywords.txt"},
        {"a copy a hard link",
         [](auto a, auto o) {
             // This file has a second name and is also root's. EMLINK is expected, so the number
             // of names must be judged before the owner; the next row, with a single name and root
             // as owner, gets EPERM.
             fs::remove(a + "vantorix-record/originals/lib/keywords.txt");
             fs::create_hard_link(o + "victim.txt", a + "vantorix-record/originals/lib/keywords.txt");
         },
         [](auto a) { return trusted_entry((a + "vantorix-record/originals/lib/keywords.txt").c_str()); }, -1, EMLINK,
         nullptr},
        {"a copy root's, not the folder's owner's",
         [](auto a, auto) { lchown((a + "vantorix-record/originals/lib/keywords.txt").c_str(), 0, 0); },
         [](auto a) { return trusted_entry((a + "vantorix-record/originals/lib/keywords.txt").c_str()); }, -1, EPERM,
         nullptr},
    };
    for (const planted_case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each row, since a planted link or a successful call would change what
        // the next row finds. Both trees lie inside it, which keeps them on one file system as
        // hard links require.
        temp_folder run;
        std::string a = run.path() + "arduino/", o = run.path() + "outside/";
        make_tree(a, arduino_items);
        make_tree(o, outside_items);
        // The file x is what the replace_file row moves onto the keywords. Without it that call
        // could fail for want of a source instead of at the link.
        make_tree(a, {"hardware/zorbel/x=a temporary file\n", "hardware/empty/"});
        // Must come before the planting: lchown on a hard link would hand root's file outside to
        // nobody, and the copy that a row gives to root would be given back.
        ASSERT_NO_FATAL_FAILURE(give_to(a, nobody->pw_uid, nobody->pw_gid));
        c.plant(a, o);
        set_outside_modes(o);
        // Taken last in the set-up, so that nothing done to prepare the row counts as a change.
        sentinel before = watch(o);

        ASSERT_EQ(0, confine_file_work(a.c_str())) << strerror(errno);
        EXPECT_TRUE(working_as_folder_owner());
        // Clears what the set-up may have left, so that an old value cannot pass for the call's
        // cause.
        errno = 0;
        int result = c.call(a);
        // Copied at once, because the calls that follow may change errno.
        int cause = errno;
        std::string refused = confinement_refusal();
        // Ended before the checks, which need root's rights: nobody cannot read victim.txt with
        // its mode 0600.
        end_confinement();

        EXPECT_EQ(c.result, result);
        if (c.result != 0 && c.cause != 0) {
            EXPECT_EQ(c.cause, cause) << strerror(cause);
        }
        if (c.refused != nullptr) {
            EXPECT_EQ(a + c.refused, refused);
        }
        // The times are compared before the contents, as read_tree reads the files itself and
        // would move them.
        EXPECT_EQ(before.read_times, read_times(o)) << "a file outside was read";
        EXPECT_EQ(before.tree, read_tree(o)) << "outside changed";
    }
}

TEST_F(confined_as_root, the_work_has_the_owners_rights_and_makes_the_owners_files)
{
    ASSERT_NO_FATAL_FAILURE(give_to(arduino, nobody->pw_uid, nobody->pw_gid));
    // Made by root after the folder was given away, so this file stays root's. With mode 0600
    // below, nobody cannot read it although it lies in nobody's own folder.
    make_tree(arduino, {"lib/roots.txt=root's file in nobody's folder\n"});
    chmod((arduino + "lib/roots.txt").c_str(), 0600);
    ASSERT_EQ(0, confine_file_work(arduino.c_str())) << strerror(errno);
    EXPECT_EQ(0, new_file(arduino + "lib/new.txt"));
    EXPECT_EQ(0, make_directory((arduino + "libraries/").c_str()));
    int lock = lock_file((arduino + "vantorix-record/lock").c_str());
    EXPECT_LE(0, lock);
    // The errno check has to follow directly, before another call can replace the value.
    EXPECT_EQ(-1, read_opened(arduino + "lib/roots.txt")) << "read what nobody may not";
    EXPECT_EQ(EACCES, errno);
    EXPECT_EQ(0, trusted_entry((arduino + "vantorix-record/originals/lib/keywords.txt").c_str()))
        << strerror(errno);
    EXPECT_EQ(0, trusted_entry((arduino + "vantorix-record/originals/").c_str())) << strerror(errno);
    unlock_file(lock);
    end_confinement();
    EXPECT_FALSE(working_as_folder_owner());

    for (const char *made : {"lib/new.txt", "libraries"}) {
        // The owner is looked up after the confinement has ended: files made during the work must
        // carry nobody's user and group, although root started the run.
        struct stat status;
        ASSERT_EQ(0, lstat((arduino + made).c_str(), &status)) << made;
        EXPECT_EQ(nobody->pw_uid, status.st_uid) << made;
        EXPECT_EQ(nobody->pw_gid, status.st_gid) << made;
    }
    // Root's own rights are back whole.
    EXPECT_EQ("root's file in nobody's folder\n", read_file(arduino + "lib/roots.txt"));
    // access goes by the real user id, whereas opening a file goes by the effective one, so this
    // line and the one above check both.
    EXPECT_EQ(0, access((outside + "victim.txt").c_str(), R_OK));
}

TEST_F(confined_as_root, a_folder_of_roots_own_keeps_roots_rights_and_paths_outside_work_as_before)
{
    // The folder was not given away here, so its owner is root and there is no other user to work
    // as.
    ASSERT_EQ(0, confine_file_work(arduino.c_str()));
    EXPECT_FALSE(working_as_folder_owner());
    EXPECT_EQ(0, read_opened(arduino + "lib/keywords.txt"));
    // Outside the folder nothing is confined: a link there is followed as before.
    link_to(outside + "dir", root.path() + "beside");
    // The path lies beside the Arduino folder, so the link in it is followed to dir/victim.txt.
    // The same kind of link below the folder would be refused.
    EXPECT_EQ(0, read_opened(root.path() + "beside/victim.txt"));
    end_confinement();
}

// A link at a file's place is read and made as a link, never through one on the way.
TEST_F(confined_as_root, a_link_at_a_files_place_is_read_and_made_as_a_link)
{
    ASSERT_NO_FATAL_FAILURE(give_to(arduino, nobody->pw_uid, nobody->pw_gid));
    link_to("keywords.txt", arduino + "lib/words.txt");
    // Unlike words.txt, this link stands on the way to the names used below. The folder it leads
    // to is open to everyone, so file modes would not keep nobody from making a link there.
    link_to(outside + "dir", arduino + "hardware/zorbel/out");
    ASSERT_EQ(0, confine_file_work(arduino.c_str()));
    std::string target;
    // Gives the link's text as stored, neither resolved nor joined to the folder it lies in.
    EXPECT_EQ(0, read_link((arduino + "lib/words.txt").c_str(), target));
    EXPECT_EQ("keywords.txt", target);
    EXPECT_EQ(0, make_link("keywords.txt", (arduino + "lib/again.txt").c_str()));
    // Outside, dir/keywords.txt is an ordinary file, so reading it as a link would fail with
    // another error. ELOOP shows that the call stopped at "out" before reaching it.
    EXPECT_EQ(-1, read_link((arduino + "hardware/zorbel/out/keywords.txt").c_str(), target));
    EXPECT_EQ(ELOOP, errno);
    EXPECT_EQ(-1, make_link("x", (arduino + "hardware/zorbel/out/made").c_str()));
    EXPECT_EQ(ELOOP, errno);
    EXPECT_EQ(arduino + "hardware/zorbel/out", confinement_refusal());
    end_confinement();
    struct stat status;
    // lstat describes the link itself; stat would follow it to keywords.txt and report a regular
    // file.
    ASSERT_EQ(0, lstat((arduino + "lib/again.txt").c_str(), &status));
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(nobody->pw_uid, status.st_uid);
    EXPECT_FALSE(fs::exists(outside + "dir/made"));
}
