// A run's file work kept inside its Arduino folder on Windows: each level below the folder is
// held open, shared with no one who would rename or delete it, while a call works by path
// through it, and is refused when it is a reparse point.
#include <errno.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/confined_levels_win32.h"
#include "platform/file_system.h"

static HANDLE root_handle = INVALID_HANDLE_VALUE;
static std::string root_path;
static std::string refused_level;

held_levels::~held_levels()
{
    for (HANDLE handle : handles)
        CloseHandle(handle);
}

const char *confinement_refusal()
{
    return refused_level.c_str();
}

bool working_as_folder_owner()
{
    return false;
}

static bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

// A handle to what is at path itself, not what a reparse point there leads to, kept from being
// renamed or deleted by anyone while it is held; others may still read and write in it.
HANDLE open_level(const char *path, DWORD access)
{
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
}

int confine_file_work(const char *root)
{
    end_confinement();
    // The folder the run was given is opened as named; below it nothing is followed.
    HANDLE handle = CreateFileA(root, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (handle == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        return -1;
    }
    root_handle = handle;
    root_path = root;
    if (root_path.empty() || !is_separator(root_path.back()))
        root_path += '/';
    return 0;
}

void end_confinement()
{
    if (root_handle != INVALID_HANDLE_VALUE)
        CloseHandle(root_handle);
    root_handle = INVALID_HANDLE_VALUE;
    root_path.clear();
}

int refuse_level(const char *path, size_t end)
{
    refused_level.assign(path, end);
    errno = ELOOP;
    return -1;
}

bool inside_confinement(const char *path)
{
    return root_handle != INVALID_HANDLE_VALUE && root_path.size() > 1 &&
           strncmp(path, root_path.c_str(), root_path.size() - 1) == 0 &&
           (path[root_path.size() - 1] == '\0' || is_separator(path[root_path.size() - 1]));
}

// The levels of path between the root and its last, and that last one too when with_last.
static int hold(const char *path, held_levels &held, bool with_last)
{
    if (!inside_confinement(path))
        return 0;
    size_t length = strlen(path);
    while (length > root_path.size() && is_separator(path[length - 1]))
        length--;
    size_t start = root_path.size();
    while (start < length) {
        size_t end = start;
        while (end < length && !is_separator(path[end]))
            end++;
        std::string level(path + start, end - start);
        if (level == "..")
            return refuse_level(path, end);
        if (!level.empty() && level != "." && (end < length || with_last)) {
            std::string prefix(path, end);
            HANDLE handle = open_level(prefix.c_str(), FILE_READ_ATTRIBUTES);
            if (handle == INVALID_HANDLE_VALUE) {
                set_errno_from_last_error();
                return -1;
            }
            held.handles.push_back(handle);
            BY_HANDLE_FILE_INFORMATION information;
            if (!GetFileInformationByHandle(handle, &information)) {
                set_errno_from_last_error();
                return -1;
            }
            if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                return refuse_level(path, end);
            if (end < length && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                errno = ENOTDIR;
                return -1;
            }
        }
        start = end + 1;
    }
    return 0;
}

int hold_levels(const char *path, held_levels &held)
{
    return hold(path, held, false);
}

int trusted_entry(const char *path)
{
    if (!inside_confinement(path)) {
        errno = EPERM;
        return -1;
    }
    held_levels held;
    if (hold(path, held, true) != 0)
        return -1;
    bool directory = is_separator(path[strlen(path) - 1]);
    BY_HANDLE_FILE_INFORMATION information;
    if (held.handles.empty() || !GetFileInformationByHandle(held.handles.back(), &information)) {
        errno = EPERM;
        return -1;
    }
    bool is_directory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (directory != is_directory) {
        errno = directory ? ENOTDIR : EISDIR;
        return -1;
    }
    if (!directory && information.nNumberOfLinks != 1) {
        errno = EMLINK;
        return -1;
    }
    return 0;
}
