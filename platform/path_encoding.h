// The window and the engine spell paths in different encodings on Windows: FLTK lists and
// shows names in UTF-8, while the engine's C runtime and "A" calls take the ANSI code page.
// On POSIX systems both are the file system's own bytes, and these routines copy.
#pragma once
#include <string>

// Writes the engine's form of path, a path as the window lists it, into buffer (size bytes).
// A name that the code page cannot spell is replaced by its short name, which only an
// existing file or folder has. Returns 0, or -1 when there is no such form or it does not fit.
int path_for_engine(const char *path, char *buffer, int size);

// Text of the engine's, such as a path or a message that names one, in UTF-8: as the window
// shows it, and as libzip takes a path.
std::string utf8_of_engine_text(const char *text);
