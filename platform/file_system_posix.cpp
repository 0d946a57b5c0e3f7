// The file system calls on POSIX systems.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/random.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_size.h"

int make_directory(const char *path)
{
    // The user's umask decides the permissions, as for any directory they make.
    return mkdir(path, 0777) == 0 ? 0 : -1;
}

int replace_file(const char *from, const char *to)
{
    return rename(from, to) == 0 ? 0 : -1;
}

// call's result on path opened for reading with flags; errno holds call's reason.
static int on_opened(const char *path, int flags, int (*call)(int))
{
    int opened = open(path, O_RDONLY | O_CLOEXEC | flags);
    if (opened < 0)
        return -1;
    int result = call(opened);
    int cause = errno;
    close(opened);
    errno = cause;
    return result == 0 ? 0 : -1;
}

int make_entry_durable(const char *path)
{
    const char *slash = strrchr(path, '/');
    char folder[SYSTEM_PATH_SIZE];
    size_t length = slash == NULL ? 0 : (size_t)(slash - path) + 1;
    if (length >= sizeof folder)
        return -1;
    memcpy(folder, path, length);
    strcpy(folder + length, length == 0 ? "." : "");
    return on_opened(folder, O_DIRECTORY, fsync);
}

// Gives file the permissions, owner and group of the regular file like. Returns 0, or -1 when
// the system kept some of them back.
static int take_attributes(int file, const char *like)
{
    struct stat original;
    if (like == NULL || lstat(like, &original) != 0 || !S_ISREG(original.st_mode))
        return 0;
    // Only root may give a file away, and anyone else only to a group of their own: where the
    // system refuses, the file stays the running user's, as a copy of theirs would. The owner
    // first: a change of owner clears the set-id bits that the mode then brings back.
    bool owned = fchown(file, original.st_uid, original.st_gid) == 0 ||
                 fchown(file, (uid_t)-1, original.st_gid) == 0;
    return fchmod(file, original.st_mode & 07777) == 0 && owned ? 0 : -1;
}

FILE *create_new_file(const char *path, const char *like)
{
    // O_EXCL refuses any name that exists, a link to anything or to nothing included.
    int file = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0)
        return NULL;
    take_attributes(file, like);
    FILE *stream = fdopen(file, "wb");
    if (stream == NULL) {
        int cause = errno;
        close(file);
        unlink(path);
        errno = cause;
    }
    return stream;
}

int make_file_durable(FILE *file)
{
    if (fflush(file) != 0)
        return -1;
    return fsync(fileno(file)) == 0 ? 0 : -1;
}

int make_path_durable(const char *path)
{
    return on_opened(path, O_NOFOLLOW | O_NONBLOCK, fsync);
}

int make_volume_durable(const char *folder)
{
    // One call for the whole volume, where a call per file would wait for each in turn.
    return on_opened(folder, O_DIRECTORY, syncfs);
}

int replacement_target(const char *path)
{
    struct stat status;
    if (lstat(path, &status) != 0)
        return errno == ENOENT ? TARGET_MISSING : TARGET_REFUSED;
    // A link is replaced by the new file, never written through; a directory fails the rename.
    if (!S_ISREG(status.st_mode))
        return TARGET_REPLACEABLE;
    // As Windows refuses to replace a read-only file: a mode without write for this user, an
    // immutable file, a read-only mount.
    return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 ? TARGET_REPLACEABLE : TARGET_REFUSED;
}

int writable_now(const char *path)
{
    // No other program can hold a file here against our writes: only the system's refusals count.
    return replacement_target(path) == TARGET_REFUSED ? -1 : 0;
}

int directory_writable(const char *path)
{
    return faccessat(AT_FDCWD, path, W_OK | X_OK, AT_EACCESS) == 0 ? 0 : -1;
}

int free_space(const char *folder, unsigned long long *bytes)
{
    struct statvfs disk;
    if (statvfs(folder, &disk) != 0)
        return -1;
    *bytes = (unsigned long long)disk.f_bavail * disk.f_frsize;
    return 0;
}

bool plain_directory(const char *path)
{
    // A "/" at the end would have lstat follow a link.
    char name[SYSTEM_PATH_SIZE];
    size_t length = strlen(path);
    while (length > 1 && path[length - 1] == '/')
        length--;
    if (length >= sizeof name)
        return false;
    memcpy(name, path, length);
    name[length] = '\0';
    struct stat status;
    return lstat(name, &status) == 0 && S_ISDIR(status.st_mode);
}

int remove_directory(const char *path)
{
    return rmdir(path) == 0 ? 0 : -1;
}

int remove_own_file(const char *path)
{
    struct stat status;
    if (lstat(path, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
        status.st_uid != geteuid())
        return 0;
    return unlink(path) == 0 ? 1 : 0;
}

void remove_tagged_files(const char *path)
{
    const char *slash = strrchr(path, '/');
    std::string folder = slash != NULL ? std::string(path, slash + 1) : std::string("./");
    std::string name = slash != NULL ? slash + 1 : path;
    DIR *directory = opendir(folder.c_str());
    if (directory == NULL)
        return;
    std::vector<std::string> found;
    while (struct dirent *entry = readdir(directory)) {
        std::string other = entry->d_name;
        if (other.size() == name.size() + 5 && other.compare(0, name.size(), name) == 0 && other[name.size()] == '.')
            found.push_back(folder + other);
    }
    closedir(directory);
    for (const std::string &file : found)
        remove_own_file(file.c_str());
}

int random_bytes(void *bytes, size_t count)
{
    return getrandom(bytes, count, 0) == (ssize_t)count ? 0 : -1;
}

int lock_file(const char *path)
{
    int file = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0)
        return -1;
    struct stat status;
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(file);
        errno = EINVAL;
        return -1;
    }
    if (flock(file, LOCK_EX | LOCK_NB) != 0) {
        int cause = errno;
        close(file);
        errno = cause;
        return cause == EWOULDBLOCK ? LOCK_HELD : -1;
    }
    return file;
}

void unlock_file(int handle)
{
    close(handle);
}

bool stderr_is_terminal()
{
    return isatty(STDERR_FILENO) != 0;
}
