// The file system calls that differ between Windows and POSIX systems. Failing calls leave the
// system's reason in errno.
#pragma once
#include <stddef.h>
#include <stdio.h>

// Creates the one directory named by path (its parent must exist; a trailing "/" is allowed).
// Returns 0, or -1 when it could not be made, also when something of that name exists.
int make_directory(const char *path);

// Removes the directory at path when it is empty. Returns 0, or -1 when it is not empty, missing
// or cannot be removed.
int remove_directory(const char *path);

// Renames the file from over the file to in the same directory, replacing to if it exists.
// Returns 0, or -1 with both files as they were.
int replace_file(const char *from, const char *to);

// Puts the directory entries of path's folder on the disk: a rename there survives a power cut.
// Returns 0 or -1.
int make_entry_durable(const char *path);

// Creates path as a new, empty regular file open for writing in binary mode. It never opens what
// exists already, a link or anything else (that fails with EEXIST). When like names an existing
// regular file, the new file takes its permissions and, where the process may, its owner and
// group. Returns the file, or null.
FILE *create_new_file(const char *path, const char *like);

// Writes the file's buffered bytes and asks the system to put them on the disk. Returns 0 or -1.
int make_file_durable(FILE *file);

// Asks the system to put the file at path on the disk. Returns 0 or -1.
int make_path_durable(const char *path);

// Asks the system to put on the disk everything written so far on folder's volume. Returns 0 or -1.
int make_volume_durable(const char *folder);

// How a file that is to be replaced stands now: missing, a file the running user may replace,
// or one the system would refuse (read-only; errno says why).
enum { TARGET_MISSING, TARGET_REPLACEABLE, TARGET_REFUSED };
int replacement_target(const char *path);

// Whether the existing file at path could be opened for writing, by this program alone, now:
// 0, or -1 with errno (EBUSY when another program holds it open, as Windows reports a sharing
// violation; EACCES, EPERM or EROFS when the system refuses it). Opens nothing for longer and
// changes nothing.
int writable_now(const char *path);

// Whether files can be made in the existing directory at path: 0, or -1 with errno.
int directory_writable(const char *path);

// The bytes free for the running user on folder's volume into bytes. Returns 0 or -1.
int free_space(const char *folder, unsigned long long *bytes);

// True when path ("/" at its end allowed) is a directory itself, not a link to one.
bool plain_directory(const char *path);

// Removes path when it is a plain file of the running user's with no other name, as every
// temporary file of ours is; anything else stays. Returns 1 when removed, else 0.
int remove_own_file(const char *path);

// Removes, as remove_own_file does, each file in path's folder named path plus a dot and four
// more characters: the temporary files of path under any tag.
void remove_tagged_files(const char *path);

// Fills bytes with count bytes from the system's source of unpredictable numbers. Returns 0 or -1.
int random_bytes(void *bytes, size_t count);

// Takes the lock kept in the file at path, made when missing, for as long as the program holds
// it: until unlock_file or the program's end. Returns a handle (0 or more), LOCK_HELD when
// another program holds the lock, or -1 when the file cannot be made or opened.
enum { LOCK_HELD = -2 };
int lock_file(const char *path);
void unlock_file(int handle);

// True when the program's standard error is a terminal that a person watches.
bool stderr_is_terminal();
