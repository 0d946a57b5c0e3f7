// Writing the add-on into the chosen Arduino folder, and the one error message of the last failure.
#pragma once
#include <stddef.h>
#include <string>
#include <vector>

#include "install/program_hooks.h"
#include "platform/path_size.h"

// The most recent error message, empty at start; the latest failure's message wins.
extern char error_text[512];

// The system's reason (an errno value) for the failure in error_text, 0 when it has none.
extern int error_cause;

// Formats into error_text, cut at 511 characters. The format is always the caller's own text:
// anything from outside goes in through "%s". set_error's failure has no cause of the system's.
void set_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
void set_system_error(int cause, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Every path the engine writes or reads is built in a buffer of PATH_SIZE: at most 259
// characters, as Windows allows, and a file it writes 5 fewer, for its temporary file. A longer
// path is refused, never cut.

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
// The board list that merge_board_list makes of old.
std::string merged_board_list(const std::string &old, int index);
// The length of the board list's line at text, its ending included: CR LF, else LF, else CR,
// else none; and whether such a line is one of the add-on's ("zorbel...", "#zorbel...").
size_t board_line_length(const unsigned char *text, size_t size);
bool addon_board_line(const unsigned char *line, size_t length);

// Adds or replaces member of the editor's jar with the bytes of payload entry index.
// Returns 0, or -1 with a message; the jar then is as it was.
int patch_archive_entry(const char *arduino_dir, int index, const char *member);

// 1 when the entry of the last install_entry call is one of the add-on's programs or a class
// for the editor's jar: anti-virus programs may block exactly those.
extern int wrote_program_file;

// What the last install_entry call did; ENTRY_SKIPPED also after a failure.
enum { ENTRY_SKIPPED, ENTRY_WRITTEN, ENTRY_DELETED };
extern int entry_outcome;

// How install_entry places an entry for the recognised release and the libraries chosen: skipped,
// written to subdir + relative, merged into the board list at subdir + relative, patched into the
// jar at subdir as member relative, or the file at subdir + relative deleted. Paths are below the
// Arduino folder.
enum { PLAN_SKIP, PLAN_WRITE, PLAN_MERGE_BOARD_LIST, PLAN_PATCH_JAR, PLAN_DELETE };
struct entry_plan {
    int action;
    int libraries;  // as plan_entry was asked
    bool program;   // one of the add-on's programs or a class for the jar
    const char *subdir, *relative;
    char core_directory[PATH_SIZE];  // where subdir points for a core file
};
// Optional libraries count as chosen when library_selected says so, or every one of them.
enum { CHOSEN_LIBRARIES, EVERY_LIBRARY };
// Returns 0, or -1 with a message when the release's locations lack what the rule needs.
int plan_entry(int index, entry_plan *plan, int libraries = CHOSEN_LIBRARIES);

// Puts payload entry index where it belongs in arduino_dir (ending in "/") for the recognised
// release, or skips it. Returns 0 when placed, deleted or skipped, -1 on failure: with a
// message, except for an index outside the payload.
int install_entry(const char *arduino_dir, int index);


// For an entry inside an optional library's directory ("libraries/" + name + "/" + rest, the name
// 1 to 255 characters) copies the name into name and returns 1; else returns 0.
int optional_library_of(const char *entry_name, char name[256]);

// For the writers above.

// Joins the three parts into path. Returns 0, or -1 with a message naming the whole path when
// it would be longer than PATH_SIZE - 1 characters.
int join_path(char path[PATH_SIZE], const char *first, const char *second, const char *third);

// A file is written first as its name plus a tag, beside it: a dot and four random letters.
// An install run takes one tag for all its files, recorded before the first is made, so that a
// later run can remove what a killed one left; outside a run each file gets a tag of its own.
enum { TEMPORARY_TAG_SIZE = 6 };
extern char run_temporary_tag[TEMPORARY_TAG_SIZE];
int new_temporary_tag(char tag[TEMPORARY_TAG_SIZE]);

// path + its tag. The jar's path may take all of PATH_SIZE, as the editor's files do where
// the system allows longer paths. Returns 0, or -1 when no tag could be had or the path is longer.
enum { TEMPORARY_PATH_SIZE = PATH_SIZE + TEMPORARY_TAG_SIZE - 1 };
int temporary_path_of(char temporary[TEMPORARY_PATH_SIZE], const char *path);

// As join_path, for a file that replace_file_contents writes: its temporary file must fit too.
int join_file_path(char path[PATH_SIZE], const char *first, const char *second, const char *third);

// Puts size bytes at path through its temporary file, which takes the old file's place only
// once it is written, flushed and closed, and, when it replaces one, on the disk. A replaced
// file keeps its permissions and, where the system lets the user, its owner; one the user may
// not write is refused. Returns 0 or the step that failed, with the system's reason in errno;
// the temporary file is then gone and the old file untouched. Sets no message.
enum { REPLACE_OPEN_FAILED = 1, REPLACE_WRITE_FAILED, REPLACE_FLUSH_FAILED, REPLACE_CLOSE_FAILED, REPLACE_RENAME_FAILED };
int replace_file_contents(const char *path, const void *bytes, size_t size);

// The formats for a failed replace_file_contents by its step, each taking the file's name in two
// parts; payload_file_messages are a payload file's.
struct replace_messages {
    const char *open, *write, *flush, *close;
};
extern const replace_messages payload_file_messages;
// Sets the message for step with its cause; returns -1.
int report_replace_failure(int step, int cause, const replace_messages &messages, const char *first,
                           const char *second);

// Opens the zip archive at path for changing: zip_close writes it anew through its temporary
// file, as replace_file_contents writes a file. Returns null with error set when it cannot be
// read as an archive.
struct zip;
struct zip *open_archive_for_change(const char *path, int *error);

// An install run: begin_install before the first entry, end_install after the last or after the
// failing one, by the window and the command line alike. begin_install takes the folder's lock,
// refused while another run holds it, and removes the temporary files that an earlier run, killed
// before its end, left; end_install puts the run's new files on the disk and releases the lock.
// begin_install returns 0, or -1 with a message; end_install keeps the run's message.
int begin_install(const char *arduino_dir);

// What begin_install checks first, writing nothing: every file the run replaces or deletes can be
// written now (not held open by another program), every directory it makes has a writable
// parent, no path is too long, the jar opens, and the volume has room for what the run and its
// record write, with a margin. Returns 0, or -1 with a message naming the file and the reason.
int check_before_writing(const char *arduino_dir);
// The existing file at arduino_dir + path can be replaced or removed now, and so can its folder's
// entries. Returns 0, or -1 with a message and the reason in errno, EBUSY when another program holds it.
int check_changeable(const char *arduino_dir, const std::string &path);
void end_install(const char *arduino_dir);

// The add-on's own folder in the Arduino folder, "vantorix-record/": the lock of a running
// install, and the record of what runs changed.
extern const char record_folder[];
// The names in it of the record, "record.txt", and of the lock, "lock".
extern const char record_file_name[];
extern const char record_lock_name[];
// path = arduino_dir + record_folder + name. Returns 0, or -1 with a message.
int record_path(char path[PATH_SIZE], const char *arduino_dir, const char *name);
// The record's lines after its heading, empty when there is no record. Returns 0, or -1 with a
// message when it cannot be read.
int read_record(const char *arduino_dir, std::string &text);
// Replaces the record by these lines. Returns 0, or -1 with a message.
int write_record(const char *arduino_dir, const std::string &text);
// The values of the lines of that kind, in order; the lines of the other kinds.
std::vector<std::string> record_values(const std::string &text, const char *kind);
std::string without_record_kind(const std::string &text, const char *kind);
// A value "<field> ... <path>" with count fields before its path: the fields, as they stand
// with their spaces, and the path, which may hold spaces of its own.
std::string record_fields(const std::string &value, size_t count);
std::string record_path_of(const std::string &value, size_t count);

// The record's lines, "<kind> <value>": besides a run's "tag", a file the runs created as
// "file <size> <cksum> <path>" (what the run writes, to tell later whether the user changed it;
// a board list that later runs merge anew has a line for each of its forms),
// a directory they created as "directory <path>/", and a file they replaced or deleted as
// "original <mode> <path>", its bytes from before the first run kept in record_folder +
// originals_folder + path; "copying <path>" while that copy is being made, and "restored
// <mode> <path>" once an uninstall has put it back. Paths are relative to the Arduino folder.
extern const char originals_folder[];

// Adds to the record, before a run's first entry, what the run will create and a copy of what it
// will replace or delete that no earlier run recorded. Returns 0, or -1 with a message; the
// folder outside the record is then unchanged.
int record_changes(const char *arduino_dir);

// Takes the folder's lock for a run or an uninstall: 0, -1 with a message when another run holds
// it, 1 when the folder refuses the record folder or its lock. unlock_record_folder releases it.
int lock_record_folder(const char *arduino_dir);
void unlock_record_folder();

// The whole regular file at path into bytes; anything else is refused, as a FIFO would wait for
// a writer for good. Returns 0, or -1 with the system's reason in errno.
int read_whole_file(const char *path, std::string &bytes);

// How the record tells a file's bytes: "<size> <POSIX cksum>".
std::string record_form(const void *bytes, size_t size);

// Puts arduino_dir back as it was before the first install the record knows: the originals back,
// the created files and then the created directories (when empty) removed, the record last. A
// created file changed since its install stays and is added to kept. Run again after a kill, it
// finishes the job. Returns 0, or -1 with a message: without a record nothing is changed.
int uninstall_addon(const char *arduino_dir, std::vector<std::string> &kept);
// Why the last uninstall_addon failed; UNINSTALL_HELD_FILE and UNINSTALL_REFUSED_FILE come from
// its check before the first write, and the folder is then unchanged.
enum {
    UNINSTALL_DONE,
    UNINSTALL_NO_RECORD,
    UNINSTALL_BUSY,
    UNINSTALL_DAMAGED_RECORD,
    UNINSTALL_HELD_FILE,
    UNINSTALL_REFUSED_FILE,
    UNINSTALL_WRITE_FAILED,
};
extern int uninstall_failure;
// What uninstall_addon checks before its first write, from the record's lines: every original it
// puts back can be written now, and no file it removes is held open by another program. Returns
// 0, or -1 with a message and uninstall_failure set.
int check_before_uninstall(const char *arduino_dir, const std::string &record);

// Where the system keeps a list of installed programs (Windows), the install puts the uninstall
// program (uninstall_program_bytes, which the installer and the command line carry; none in other
// programs) into the record folder as uninstall_program_name, and one entry per Arduino folder
// into the list, under uninstall_entry_key, that starts it. register_uninstall_entry runs as soon
// as the record exists; returns 0, or -1 with a message.
extern const unsigned char *uninstall_program_bytes;
extern size_t uninstall_program_size;
extern const char uninstall_program_name[];
std::string uninstall_entry_key(const char *arduino_dir);
int register_uninstall_entry(const char *arduino_dir);
// After an uninstall: the program, the record folder when empty, then the entry removed. Returns
// 0, or -1 with a message; the entry then stays.
int unregister_uninstall_entry(const char *arduino_dir);

// Compares what an install of the chosen libraries places with the payload: each file missing
// or different, each patched jar member as "jar!member", the board list when its end is not the
// add-on's list or another of the add-on's lines stands before it, and each file the install
// deletes that is there. Adds one line per difference to differences. Returns 0, or -1 with a
// message when the release's locations cannot be read.
int verify_install(const char *arduino_dir, std::vector<std::string> &differences);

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
