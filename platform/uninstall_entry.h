// The system's list of installed programs, where people and deployment tools find the uninstall,
// and the uninstall program's run from a temporary copy of itself. On Windows the Uninstall key
// of the registry; other systems have no such list, and there these calls do nothing.
#pragma once

#include "platform/path_size.h"

// Whether the system keeps such a list.
bool has_uninstall_list();

// Whether this run may write the machine's list (an administrator's may); else its entries go
// to the user's own list.
bool writes_machine_list();

// The Program Files folder of 32-bit programs ("C:/Program Files (x86)/" on 64-bit Windows, the
// one folder on 32-bit Windows), for both builds, where only administrators may write, in the
// engine's form ending in "/". Returns 0, or -1 when the system names none or it does not fit.
int program_files_folder(char folder[PATH_SIZE]);

// Writes the entry for the add-on in arduino_dir (the engine's form, ending in "/") under key,
// in the machine's list when machine, else in the user's: its name with the folder, version,
// publisher, the folder, its size in kB and the uninstall program at program (the engine's form),
// with its window and its quiet command lines. An entry of that key is updated; the machine's
// takes the place of the user's. Returns 0, or -1 with the system's reason in errno.
int write_uninstall_entry(const char *key, const char *arduino_dir, const char *program, unsigned long size_kb,
                          bool machine);

// Removes the entry of key from the machine's and the user's list, where it stands. Returns 0,
// or -1 with errno when one that stands could not be removed.
int delete_uninstall_entry(const char *key);

// The uninstall program cannot remove its own file while it runs: it starts a copy of itself in
// the temporary folder with the same arguments and lets that one do the work. Returns -1 when
// this process is the one to do it (the copy, its own arguments then taken off argc and argv,
// or on a system without the list), else the exit status that the copy handed back.
int run_from_temporary_copy(int *argc, char ***argv);

// In the copy: hands status to the program that started it, which then ends, and waits until it
// has, so that its file may be removed. The copy's own file goes when the copy ends.
void release_starter(int status);
