// The file system calls on Windows.
#include <direct.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "platform/file_system.h"

int make_directory(const char *path)
{
    return _mkdir(path) == 0 ? 0 : -1;
}

int replace_file(const char *from, const char *to)
{
    // C's rename refuses an existing target on Windows; write-through returns only once the move
    // is on the disk.
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : -1;
}

bool stderr_is_terminal()
{
    return _isatty(_fileno(stderr)) != 0;
}
