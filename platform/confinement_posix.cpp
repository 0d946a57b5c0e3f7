// A run's file work kept inside its Arduino folder, with the rights of the folder's owner.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef SYS_openat2
#include <linux/openat2.h>
#endif

#include <string>
#include <vector>

#include "platform/confined_place_posix.h"
#include "platform/file_system.h"
#include "platform/path_size.h"

static int root_directory = -1;
static std::string root_path;
static std::string refused_level;
static link_refusal refusal_facts;

// Whether every directory of a walk that a link's rule covers passes it, and when not, the first
// one that fails: another's, or the run's own but open to others.
struct way_check {
    bool trusted = true;
    uid_t failed_owner = 0;
    bool failed_open = false;
    std::string failed_path;
};
// The root as levels from the file system's root with no link among them, and how the root and
// its parent stand, for the links below it.
static std::vector<std::string> root_levels;
static way_check root_way;
static bool owner_rights;
static uid_t owner_user;
static std::vector<gid_t> own_groups;

confined_place::~confined_place()
{
    if (directory >= 0)
        close(directory);
}

const char *confinement_refusal()
{
    return refused_level.c_str();
}

const link_refusal &confinement_refusal_reason()
{
    return refusal_facts;
}

bool working_as_folder_owner()
{
    return owner_rights;
}

uid_t file_work_user()
{
    return owner_rights ? owner_user : geteuid();
}

// The groups of the user with that id, and in group the one their files get: the folder's when
// it is one of theirs, else their own.
static std::vector<gid_t> groups_of(uid_t user, gid_t folder_group, gid_t *group)
{
    std::vector<gid_t> groups;
    struct passwd *entry = getpwuid(user);
    if (entry == NULL) {
        // A user the system does not know has no groups; their files take the folder's.
        *group = folder_group;
        return groups;
    }
    int count = 0;
    getgrouplist(entry->pw_name, entry->pw_gid, NULL, &count);
    groups.resize((size_t)count);
    if (getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) < 0)
        groups.assign(1, entry->pw_gid);
    else
        groups.resize((size_t)count);
    *group = entry->pw_gid;
    for (gid_t one : groups)
        if (one == folder_group)
            *group = folder_group;
    return groups;
}

// Takes the rights of the user who owns the root, when that is not root and root runs us.
// setfsuid and setfsgid change only what the file calls may do, and only for this thread: the
// run keeps its own rights for the rest (the driver's setup, signals), and gets them back whole.
static int take_owner_rights()
{
    struct stat status;
    if (geteuid() != 0 || fstat(root_directory, &status) != 0 || status.st_uid == 0)
        return 0;
    gid_t group;
    std::vector<gid_t> groups = groups_of(status.st_uid, status.st_gid, &group);
    int count = getgroups(0, NULL);
    own_groups.resize(count > 0 ? (size_t)count : 0);
    if (count < 0 || getgroups(count, own_groups.data()) != count ||
        setgroups(groups.size(), groups.data()) != 0)
        return -1;
    setfsgid(group);
    setfsuid(status.st_uid);
    // Both calls answer the earlier id even when they fail: asking again tells.
    if ((uid_t)setfsuid((uid_t)-1) != status.st_uid || (gid_t)setfsgid((gid_t)-1) != group) {
        setfsuid(geteuid());
        setfsgid(getegid());
        setgroups(own_groups.size(), own_groups.data());
        errno = EPERM;
        return -1;
    }
    owner_rights = true;
    owner_user = status.st_uid;
    return 0;
}

static void give_back_own_rights()
{
    if (!owner_rights)
        return;
    setfsuid(geteuid());
    setfsgid(getegid());
    setgroups(own_groups.size(), own_groups.data());
    owner_rights = false;
}

static void note_root_way();

int confine_file_work(const char *root)
{
    end_confinement();
    // The folder the run was given is opened as named; below it nothing is followed.
    int directory = open(root, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return -1;
    root_directory = directory;
    refused_level.clear();
    if (take_owner_rights() != 0) {
        int cause = errno;
        end_confinement();
        errno = cause;
        return -1;
    }
    root_path = root;
    if (root_path.empty() || root_path.back() != '/')
        root_path += '/';
    note_root_way();
    return 0;
}

void end_confinement()
{
    give_back_own_rights();
    if (root_directory >= 0)
        close(root_directory);
    root_directory = -1;
    root_path.clear();
}

// A level that leads elsewhere: refused, and named for the message.
static int refuse_level(const char *path, size_t end)
{
    refused_level.assign(path, end);
    refusal_facts = link_refusal();
    errno = ELOOP;
    return -1;
}

// Whether the open of a level failed because the level is a link.
static bool level_is_link(int directory, const char *name)
{
    struct stat status;
    return fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
}

// Root's, or in a run without root's rights the running user's: nobody with fewer rights than
// the run could have made or changed what such a user owns. Root's run in another user's folder
// works with that user's file rights, yet trusts only root.
static bool trusted_user(uid_t user)
{
    return user == 0 || user == geteuid();
}

// A directory in which others than its owner may make, rename or remove entries.
static bool open_to_others(const struct stat &status)
{
    return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0;
}

static std::string account_name(uid_t user)
{
    struct passwd *entry = getpwuid(user);
    return entry != NULL ? entry->pw_name : "user " + std::to_string(user);
}

static void note_refusal(int reason, uid_t owner, const std::string &directory)
{
    refusal_facts = {reason, account_name(owner), directory, ""};
}

// A directory the walk passes, as an absolute path of levels with no link among them, open.
struct walked_directory {
    int descriptor = -1;
    std::vector<std::string> levels;
    way_check way;
    ~walked_directory()
    {
        if (descriptor >= 0)
            close(descriptor);
    }
};

static std::string path_of(const std::vector<std::string> &levels)
{
    std::string path = "/";
    for (const std::string &level : levels)
        path += level + "/";
    return path;
}

static void note_way(way_check &way, const struct stat &status, const std::string &path)
{
    if (way.trusted && (!trusted_user(status.st_uid) || open_to_others(status))) {
        way.trusted = false;
        way.failed_owner = status.st_uid;
        way.failed_open = trusted_user(status.st_uid);
        way.failed_path = path;
    }
}

// Notes whether the directory now walked passes the rule.
static int note_directory(walked_directory &walked)
{
    struct stat status;
    if (fstat(walked.descriptor, &status) != 0)
        return -1;
    note_way(walked.way, status, path_of(walked.levels));
    return 0;
}

// Moves the walk into its directory's level name, a directory itself. Returns 0, or -1.
static int step_down(walked_directory &walked, const std::string &name)
{
    int next = openat(walked.descriptor, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0)
        return -1;
    close(walked.descriptor);
    walked.descriptor = next;
    walked.levels.push_back(name);
    return note_directory(walked);
}

static int refuse_way(const way_check &way)
{
    note_refusal(way.failed_open ? LINK_IN_OPEN_FOLDER : LINK_IN_OTHERS_FOLDER, way.failed_owner, way.failed_path);
    errno = ELOOP;
    return -1;
}

static const int most_links_followed = 40;

static int follow_link(walked_directory &walked, const std::string &name, int followed);

// Moves the walk into its directory's level name: a directory, or a link the rule lets it
// follow; link tells which it met. Returns 0, or -1.
static int enter_level(walked_directory &walked, const std::string &name, int followed, bool &link)
{
    link = false;
    if (step_down(walked, name) == 0)
        return 0;
    int cause = errno;
    if (!level_is_link(walked.descriptor, name.c_str())) {
        errno = cause;
        return -1;
    }
    link = true;
    return follow_link(walked, name, followed);
}

// Walks from the file system's root to the directory at absolute, every directory on the way
// passing the rule, following the links that pass it. Returns 0, or -1 (a refusal noted, ELOOP;
// ENOENT or ENOTDIR for a way that leads nowhere).
static int walk_from_top(walked_directory &walked, const std::string &absolute, int followed)
{
    int top = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (top < 0)
        return -1;
    if (walked.descriptor >= 0)
        close(walked.descriptor);
    walked.descriptor = top;
    walked.levels.clear();
    walked.way = way_check();
    if (note_directory(walked) != 0)
        return -1;
    size_t start = 0;
    while (start <= absolute.size()) {
        size_t end = absolute.find('/', start);
        if (end == std::string::npos)
            end = absolute.size();
        std::string level = absolute.substr(start, end - start);
        start = end + 1;
        if (level.empty() || level == ".")
            continue;
        if (level == "..") {
            // The levels hold no link: the parent is the one walked through.
            if (walked.levels.empty())
                continue;
            int parent = openat(walked.descriptor, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (parent < 0)
                return -1;
            close(walked.descriptor);
            walked.descriptor = parent;
            walked.levels.pop_back();
            continue;
        }
        bool link;
        if (enter_level(walked, level, followed, link) != 0) {
            // Another's link where it leads is, for the link that leads there, another's way.
            if (link && refusal_facts.reason == LINK_OWNED_BY_OTHER)
                refusal_facts.reason = LINK_IN_OTHERS_FOLDER;
            return -1;
        }
        if (!walked.way.trusted)
            return refuse_way(walked.way);
    }
    return 0;
}

// Follows the link name in the walked directory, when it passes the rule, to the directory it
// leads to. Returns 0, or -1 with the refusal noted.
static int follow_link(walked_directory &walked, const std::string &name, int followed)
{
    struct stat status;
    if (fstatat(walked.descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    if (!walked.way.trusted || !trusted_user(status.st_uid)) {
        if (walked.way.trusted)
            note_refusal(LINK_OWNED_BY_OTHER, status.st_uid, path_of(walked.levels) + name);
        else
            refuse_way(walked.way);
        refusal_facts.link_owner = account_name(status.st_uid);
        errno = ELOOP;
        return -1;
    }
    char target[SYSTEM_PATH_SIZE];
    ssize_t length = readlinkat(walked.descriptor, name.c_str(), target, sizeof target);
    if (length < 0)
        return -1;
    if (length == (ssize_t)sizeof target || followed >= most_links_followed) {
        note_refusal(LINK_LEADS_NOWHERE, status.st_uid, path_of(walked.levels) + name);
        refusal_facts.link_owner = account_name(status.st_uid);
        errno = ELOOP;
        return -1;
    }
    std::string text(target, (size_t)length);
    std::string here = path_of(walked.levels);
    if (walk_from_top(walked, text[0] == '/' ? text : here + text, followed + 1) == 0)
        return 0;
    int cause = errno;
    if (cause == ENOENT || cause == ENOTDIR) {
        note_refusal(LINK_LEADS_NOWHERE, status.st_uid, here + name);
        cause = ENOENT;
    }
    refusal_facts.link_owner = account_name(status.st_uid);
    errno = cause;
    return -1;
}

// Where the root lies, and how it and its parent stand. A root whose place cannot be told for
// sure has no way any link below it could be followed on.
static void note_root_way()
{
    root_levels.clear();
    root_way = way_check();
    char *physical = realpath(root_path.c_str(), NULL);
    struct stat named, found, parent;
    int above = openat(root_directory, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    bool known = physical != NULL && stat(physical, &found) == 0 && fstat(root_directory, &named) == 0 &&
                 named.st_dev == found.st_dev && named.st_ino == found.st_ino && above >= 0 && fstat(above, &parent) == 0;
    if (above >= 0)
        close(above);
    if (!known) {
        free(physical);
        root_way.trusted = false;
        root_way.failed_path = root_path;
        root_way.failed_owner = (uid_t)-1;
        return;
    }
    std::string levels = physical;
    free(physical);
    for (size_t start = 1; start < levels.size();) {
        size_t end = levels.find('/', start);
        if (end == std::string::npos)
            end = levels.size();
        root_levels.push_back(levels.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> parent_levels(root_levels.begin(), root_levels.end() - (root_levels.empty() ? 0 : 1));
    note_way(root_way, parent, path_of(parent_levels));
    note_way(root_way, named, path_of(root_levels));
}

// The walk at the confined root: the root and its parent count for the links below it.
static int walk_at_root(walked_directory &walked)
{
    walked.levels = root_levels;
    walked.descriptor = fcntl(root_directory, F_DUPFD_CLOEXEC, 0);
    if (walked.descriptor < 0)
        return -1;
    walked.way = root_way;
    return 0;
}

// The directory of path's last level opened by the kernel in one call, when no level on the way is
// a link or ".." (the kernel refuses links, and any way out of the root): the walk level by level
// is needed only where the link rule has something to decide. Returns 0 with the place, -1 with
// errno for a way the walk would fail on too (a level missing, a file, no right to pass), or 1
// when the walk must decide.
static int find_place_at_once(const char *path, size_t length, bool directory_wanted, confined_place &place)
{
#ifdef SYS_openat2
    size_t start = root_path.size(), last = start;
    if (length <= start)
        return 1;
    for (size_t at = start; at < length; at++)
        if (path[at] == '/')
            last = at + 1;
    std::string directory(path + start, last - start), name(path + last, length - last);
    if (name == ".." || directory.find("..") != std::string::npos)
        return 1;
    struct open_how how = {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    int opened = (int)syscall(SYS_openat2, root_directory, directory.empty() ? "." : directory.c_str(), &how,
                              sizeof how);
    if (opened < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == EACCES ? -1 : 1;
    // A directory asked for through a link at its last level is the rule's to decide.
    if (directory_wanted && level_is_link(opened, name.c_str())) {
        close(opened);
        return 1;
    }
    place.directory = opened;
    place.name = name;
    return 0;
#else
    (void)path, (void)length, (void)directory_wanted, (void)place;
    return 1;
#endif
}

int find_place(const char *path, confined_place &place)
{
    size_t length = strlen(path);
    bool inside = root_directory >= 0 && (strncmp(path, root_path.c_str(), root_path.size()) == 0 ||
                                          (length + 1 == root_path.size() && strncmp(path, root_path.c_str(), length) == 0));
    if (!inside) {
        place.directory = AT_FDCWD;
        place.name = path;
        return 0;
    }
    // A directory asked for by a "/" at the end is reached through a link there too.
    bool directory_wanted = length > root_path.size() && path[length - 1] == '/';
    while (length > root_path.size() && path[length - 1] == '/')
        length--;
    int at_once = find_place_at_once(path, length, directory_wanted, place);
    if (at_once <= 0)
        return at_once;
    walked_directory walked;
    if (walk_at_root(walked) != 0)
        return -1;
    place.name = ".";
    size_t start = root_path.size();
    while (start < length) {
        size_t end = start;
        while (end < length && path[end] != '/')
            end++;
        std::string level(path + start, end - start);
        if (level == "..")
            return refuse_level(path, end);
        if (!level.empty() && level != ".") {
            if (end == length && !(directory_wanted && level_is_link(walked.descriptor, level.c_str()))) {
                place.name = level;
                break;
            }
            bool link;
            if (enter_level(walked, level, 0, link) != 0) {
                int cause = errno;
                if (link)
                    refused_level.assign(path, end);
                errno = cause;
                return -1;
            }
        }
        start = end + 1;
    }
    place.directory = walked.descriptor;
    walked.descriptor = -1;
    return 0;
}

bool reachable_directory(const char *path)
{
    std::string through(path);
    while (through.size() > 1 && through.back() == '/')
        through.pop_back();
    // Outside a confinement, as plain_directory: the last level no link.
    confined_place place;
    struct stat status;
    if (root_directory < 0 || strncmp(path, root_path.c_str(), root_path.size()) != 0 || through.size() < root_path.size())
        return plain_directory(path);
    through += "/.";
    return find_place(through.c_str(), place) == 0 &&
           fstatat(place.directory, place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

int refuse_link(const confined_place &place, const char *path)
{
    if (place.directory == AT_FDCWD) {
        errno = ELOOP;
        return -1;
    }
    size_t length = strlen(path);
    while (length > 1 && path[length - 1] == '/')
        length--;
    return refuse_level(path, length);
}

int open_at_place(const confined_place &place, const char *path, int flags, mode_t mode)
{
    int opened = openat(place.directory, place.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    // A link opened as a directory fails as no directory.
    if (opened < 0 && (errno == ELOOP || (errno == ENOTDIR && level_is_link(place.directory, place.name.c_str()))))
        refuse_link(place, path);
    return opened;
}

int trusted_entry(const char *path)
{
    if (root_directory < 0 || strncmp(path, root_path.c_str(), root_path.size()) != 0) {
        errno = EPERM;
        return -1;
    }
    // Each level from the root down, the last one included, as it stands now.
    std::string relative = path + root_path.size();
    bool directory = !relative.empty() && relative.back() == '/';
    for (size_t end = relative.find('/'); ; end = relative.find('/', end + 1)) {
        std::string level = root_path + relative.substr(0, end);
        bool last = end == std::string::npos || end + 1 >= relative.size();
        confined_place place;
        struct stat status;
        if (find_place(level.c_str(), place) != 0 ||
            fstatat(place.directory, place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return -1;
        if (S_ISLNK(status.st_mode))
            return refuse_level(level.c_str(), level.size());
        bool wanted_directory = !last || directory;
        if (wanted_directory != S_ISDIR(status.st_mode) || (!wanted_directory && !S_ISREG(status.st_mode))) {
            errno = wanted_directory ? ENOTDIR : S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
            return -1;
        }
        if (!wanted_directory && status.st_nlink != 1) {
            errno = EMLINK;
            return -1;
        }
        if (status.st_uid != file_work_user()) {
            errno = EPERM;
            return -1;
        }
        if (last)
            return 0;
    }
}
