// The room for a path throughout the program.
#pragma once

// Windows' MAX_PATH: at most 259 characters and the terminator.
enum { PATH_SIZE = 260 };

// The room for a path that a POSIX system or its user gives, longer than the program's own: its
// PATH_MAX.
enum { SYSTEM_PATH_SIZE = 4096 };
