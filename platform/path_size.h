// The room for a path throughout the program.
#pragma once

// Windows' MAX_PATH: at most 259 characters and the terminator.
enum { PATH_SIZE = 260 };
