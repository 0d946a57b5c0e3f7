// A run's file work kept inside its Arduino folder, with the rights of the folder's owner.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/confined_place_posix.h"
#include "platform/file_system.h"

static int root_directory = -1;
static std::string root_path;
static std::string refused_level;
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
    errno = ELOOP;
    return -1;
}

// Whether the open of a level failed because the level is a link.
static bool level_is_link(int directory, const char *name)
{
    struct stat status;
    return fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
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
    while (length > root_path.size() && path[length - 1] == '/')
        length--;
    int directory = fcntl(root_directory, F_DUPFD_CLOEXEC, 0);
    if (directory < 0)
        return -1;
    place.directory = directory;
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
            if (end == length) {
                place.name = level;
                return 0;
            }
            int next = openat(place.directory, level.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) {
                int cause = errno;
                if (level_is_link(place.directory, level.c_str()))
                    return refuse_level(path, end);
                errno = cause;
                return -1;
            }
            close(place.directory);
            place.directory = next;
        }
        start = end + 1;
    }
    return 0;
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
