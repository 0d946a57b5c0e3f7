// Writing the add-on into the chosen Arduino folder, and the one error message of the last failure.
#pragma once
#include <stddef.h>

// The most recent error message, empty at start; the latest failure's message wins.
extern char error_text[512];

// Formats into error_text, cut at 511 characters. The format is always the caller's own text:
// anything from outside goes in through "%s".
void set_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Every path the engine writes or reads is built in a buffer of this size: at most 259
// characters, as Windows allows, and a file it writes 5 fewer, for its temporary file. A longer
// path is refused, never cut.
enum { INSTALL_PATH_SIZE = 260 };

// True when path ("/" separators, a trailing "/" allowed) names an existing directory.
bool dir_exists(const char *path);

// Makes sure path is a directory: creates its missing levels top down, but only below base,
// which must exist and which path must begin with. The last level is made only when path ends
// with "/". Returns 0, or -1 with a message.
int ensure_dir_within(const char *path, const char *base);

// Writes payload entry index to base + subdir + relative, creating the missing directories of
// subdir and relative below base. subdir is empty or ends with "/". Returns 0, or -1 with a
// message naming the file as subdir + relative; an existing file then keeps its old bytes.
int write_entry(const char *base, const char *subdir, const char *relative, int index);

// Installs the board list at payload index into the release's board list: the add-on's earlier
// lines ("zorbel...", "#zorbel...") give way to it, every other line stays. Returns 0, or -1
// with a message; the old board list is then as it was.
int merge_board_list(const char *arduino_dir, int index);

// Adds or replaces member of the editor's jar with the bytes of payload entry index.
// Returns 0, or -1 with a message; the jar then is as it was.
int patch_archive_entry(const char *arduino_dir, int index, const char *member);

// 1 when the entry of the last install_entry call is one of the add-on's programs or a class
// for the editor's jar: anti-virus programs may block exactly those.
extern int wrote_program_file;

// What the last install_entry call did; ENTRY_SKIPPED also after a failure.
enum { ENTRY_SKIPPED, ENTRY_WRITTEN, ENTRY_DELETED };
extern int entry_outcome;

// Puts payload entry index where it belongs in arduino_dir (ending in "/") for the recognised
// release, or skips it. Returns 0 when placed, deleted or skipped, -1 on failure: with a
// message, except for an index outside the payload.
int install_entry(const char *arduino_dir, int index);

// Whether the user chose the optional library of that name. Each program provides it: the
// window from its libraries page, the command line from its --libraries option.
bool library_selected(const char *name);

// For an entry inside an optional library's directory ("libraries/" + name + "/" + rest, the name
// 1 to 255 characters) copies the name into name and returns 1; else returns 0.
int optional_library_of(const char *entry_name, char name[256]);

// For the writers above.

// Joins the three parts into path. Returns 0, or -1 with a message naming the whole path when
// it would be longer than INSTALL_PATH_SIZE - 1 characters.
int join_path(char path[INSTALL_PATH_SIZE], const char *first, const char *second, const char *third);

// A file is written as its name plus this suffix first, beside it.
const char temporary_suffix[] = ".vtmp";

// As join_path, for a file that replace_file_contents writes: its temporary file must fit too.
int join_file_path(char path[INSTALL_PATH_SIZE], const char *first, const char *second, const char *third);

// Puts size bytes at path through its temporary file, which takes the old file's place only
// once it is written, flushed and closed. Returns 0 or the step that failed; the temporary file
// is then gone and the old file untouched. Sets no message.
enum { REPLACE_OPEN_FAILED = 1, REPLACE_WRITE_FAILED, REPLACE_FLUSH_FAILED, REPLACE_CLOSE_FAILED, REPLACE_RENAME_FAILED };
int replace_file_contents(const char *path, const void *bytes, size_t size);

// The value of a location key for the recognised release, or null with a message when its
// location file has none.
const char *required_location(const char *key);

// The copy page's install run: Install starts a chain of one-shot timeouts, one entry per tick.
class Fl_Widget;
extern int install_pos;  // the entry the next step installs; the number of entries done
void start_install(Fl_Widget *, void *);
void install_step(void *);
void show_install_error(void *);
void finish_install(void *);

// The message in error_text with the advice for this user and this kind of file, in a static
// buffer.
const char *error_advice_text();
