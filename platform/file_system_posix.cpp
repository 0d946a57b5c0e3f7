// The file system calls on POSIX systems.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"

int make_directory(const char *path)
{
    // The user's umask decides the permissions, as for any directory they make.
    return mkdir(path, 0777) == 0 ? 0 : -1;
}

int replace_file(const char *from, const char *to)
{
    return rename(from, to) == 0 ? 0 : -1;
}

bool stderr_is_terminal()
{
    return isatty(STDERR_FILENO) != 0;
}
