// The file system calls on Windows.
#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>
#include <string.h>
#include <string>
#include <vector>
#include <windows.h>
#include <ntsecapi.h>

#include "platform/file_system.h"

// errno for the last failed Windows call, so that callers read one kind of reason everywhere.
static void set_errno_from_last_error()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        errno = EACCES;
        break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        errno = EBUSY;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        errno = EEXIST;
        break;
    default:
        errno = EIO;
        break;
    }
}

int make_directory(const char *path)
{
    return _mkdir(path) == 0 ? 0 : -1;
}

int replace_file(const char *from, const char *to)
{
    // C's rename refuses an existing target on Windows; write-through returns only once the move
    // is on the disk.
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    set_errno_from_last_error();
    return -1;
}

int make_entry_durable(const char *)
{
    // The write-through move above is on the disk already.
    return 0;
}

FILE *create_new_file(const char *path, const char *)
{
    // CREATE_NEW underneath: any name that exists is refused, a link or a junction included. The
    // new file takes the folder's access rights, as every file made there does.
    int file = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (file < 0)
        return NULL;
    FILE *stream = _fdopen(file, "wb");
    if (stream == NULL) {
        int cause = errno;
        _close(file);
        _unlink(path);
        errno = cause;
    }
    return stream;
}

int make_file_durable(FILE *file)
{
    if (fflush(file) != 0)
        return -1;
    return _commit(_fileno(file)) == 0 ? 0 : -1;
}

// Puts what the system holds of the file or volume name on the disk. Flushing takes a handle that
// may write; the file is shared as it is, and not changed.
static int flush(const char *name)
{
    HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (handle == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        return -1;
    }
    BOOL flushed = FlushFileBuffers(handle);
    if (!flushed)
        set_errno_from_last_error();
    CloseHandle(handle);
    return flushed ? 0 : -1;
}

int make_path_durable(const char *path)
{
    return flush(path);
}

int make_volume_durable(const char *folder)
{
    // Flushing a volume takes administrator rights; without them the caller flushes its files
    // one by one.
    char volume[] = "\\\\.\\?:";
    if (folder[0] == '\0' || folder[1] != ':')
        return -1;
    volume[4] = folder[0];
    return flush(volume);
}

int replacement_target(const char *path)
{
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        set_errno_from_last_error();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TARGET_MISSING : TARGET_REFUSED;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = EACCES;
        return TARGET_REFUSED;
    }
    return TARGET_REPLACEABLE;
}

bool plain_directory(const char *path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

int writable_now(const char *path)
{
    if (replacement_target(path) == TARGET_REFUSED)
        return -1;
    // Shared with no one: a program that holds the file open (the Arduino software, a virus
    // scanner) makes this fail with a sharing violation, as the install's own writes would.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        return -1;
    }
    CloseHandle(file);
    return 0;
}

int directory_writable(const char *path)
{
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        set_errno_from_last_error();
        return -1;
    }
    return 0;
}

int free_space(const char *folder, unsigned long long *bytes)
{
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(folder, &available, NULL, NULL)) {
        set_errno_from_last_error();
        return -1;
    }
    *bytes = available.QuadPart;
    return 0;
}

int remove_directory(const char *path)
{
    if (RemoveDirectoryA(path))
        return 0;
    set_errno_from_last_error();
    return -1;
}

int remove_own_file(const char *path)
{
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return 0;
    return DeleteFileA(path) ? 1 : 0;
}

void remove_tagged_files(const char *path)
{
    std::string pattern = std::string(path) + ".????";
    const char *slash = strrchr(path, '/');
    std::string folder = slash != NULL ? std::string(path, slash + 1) : std::string();
    size_t name_length = strlen(slash != NULL ? slash + 1 : path);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> files;
    do {
        // "?" also matches fewer characters: only names of exactly the tag's length count.
        if (strlen(found.cFileName) == name_length + 5)
            files.push_back(folder + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    for (const std::string &file : files)
        remove_own_file(file.c_str());
}

int random_bytes(void *bytes, size_t count)
{
    return RtlGenRandom(bytes, (ULONG)count) ? 0 : -1;
}

int lock_file(const char *path)
{
    // Opened for no one else: a second program's open fails with a sharing violation.
    HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (handle == INVALID_HANDLE_VALUE) {
        bool held = GetLastError() == ERROR_SHARING_VIOLATION;
        set_errno_from_last_error();
        return held ? LOCK_HELD : -1;
    }
    int file = _open_osfhandle((intptr_t)handle, 0);
    if (file < 0)
        CloseHandle(handle);
    return file < 0 ? -1 : file;
}

void unlock_file(int handle)
{
    _close(handle);
}

bool stderr_is_terminal()
{
    return _isatty(_fileno(stderr)) != 0;
}
