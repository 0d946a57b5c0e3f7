// The companion command line: the installer's engine and payload without the window.
#pragma once
#include <string>

#include "platform/path_size.h"
#include "platform/setup_api.h"

// Each command takes the arguments after its name and returns the process exit status.
int list_command(int argc, char **argv);
int detect_command(int argc, char **argv);
int locate_command(int argc, char **argv);
int install_command(int argc, char **argv);
int driver_command(int argc, char **argv);
int uninstall_command(int argc, char **argv);
int verify_command(int argc, char **argv);

// Reads "<folder> [--libraries=all|none|NAME,...]" for install and verify: 0 when the folder
// holds a supported release and the libraries are the payload's, the run then confined to the
// folder until end_run_confinement, else the exit status after a message. With find_folder the
// folder may be left out: found_arduino_folder gives it.
int install_arguments(int argc, char **argv, char folder[PATH_SIZE], bool find_folder);

// The one supported Arduino folder among arduino_locations(), in the engine's form, into folder.
// Returns 0, or -1 after a message on stderr that names each one found when there is not one.
int found_arduino_folder(char folder[PATH_SIZE]);

// Removes the add-on from folder, then prints uninstall_outcome_lines and uninstall_result_text;
// or the lines and the failure. Returns 0, or -1 with uninstall_failure set unless only the
// printing failed.
int uninstall_and_report(const char *folder);
// A line for each file the uninstall kept, could not remove or could not restore.
struct uninstall_outcome;
std::string uninstall_outcome_lines(const uninstall_outcome &outcome);
// The last line of an uninstall that went through: folder_restored_text only when it is true.
std::string uninstall_result_text(const uninstall_outcome &outcome);
extern const char folder_restored_text[];
// uninstall_addon and unregister_uninstall_entry with the file work confined to the folder, as
// every run's is: the uninstall program, run by an administrator, follows no link in it either.
// Where the system keeps no list of programs, confined_unregister does nothing; for a folder that
// is gone it removes what lies outside it and says so on stdout.
int confined_uninstall(const char *folder, uninstall_outcome &outcome);
int confined_unregister(const char *folder);

// Chooses the libraries as --libraries would: list outlives the command.
void choose_libraries(const char *list);

// The engine's message, and on a line of its own the system's reason behind it.
void print_failure();

// Copies a folder argument into folder, adding the closing "/" when it is missing.
// Returns 0, or -1 after a message on stderr when the result would exceed 259 characters.
int folder_argument(const char *text, char folder[PATH_SIZE]);

// 0 when the folder holds a supported release, which detect_version then names; else -1 after
// "not a supported Arduino folder" on stderr.
int recognise_folder(const char *folder);
// recognise_folder for a run that changes or checks the folder: first its file work confined
// there, kept on success until end_run_confinement. Returns 0, or -1 after a message.
int recognise_confined_folder(const char *folder);

// Stages the payload's INFs, its lines for stdout added to out and those for stderr to err.
// Returns 0 when there are some, 1 with a message when the payload has INFs but none could be
// written, -1 with a message when the payload has none.
int stage_payload_infs(std::string &out, std::string &err);
// "driver remove [--force]": removes the store's copies of the payload's INFs.
int driver_remove(bool force);
// The same, its lines for stdout added to out and those for stderr to err: 0 when removed or
// there was nothing to remove, 1 when a device's driver comes from a copy (unless forced) or the
// removal failed.
int remove_payload_driver(bool force, std::string &out, std::string &err);

// The device's instance id into id, or "(device <index>)" when the system gives none.
enum { DEVICE_ID_SIZE = 1024 };
void device_instance_id(HDEVINFO devices, SP_DEVINFO_DATA *device, DWORD index, char id[DEVICE_ID_SIZE]);

// The line that names a file the add-on created and the user changed since, kept as it is.
extern const char kept_changed_line[];

// Prints the one-line usage to stderr; returns the exit status for a wrong command line.
int usage();
