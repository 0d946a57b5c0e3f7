// The file system calls that differ between Windows and POSIX systems.
#pragma once

// Creates the one directory named by path (its parent must exist; a trailing "/" is allowed).
// Returns 0, or -1 when it could not be made, also when something of that name exists.
int make_directory(const char *path);

// Renames the file from over the file to in the same directory, replacing to if it exists.
// Returns 0, or -1 with both files as they were.
int replace_file(const char *from, const char *to);

// True when the program's standard error is a terminal that a person watches.
bool stderr_is_terminal();
