// The companion command line: the installer's engine and payload without the window.
#pragma once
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
// holds a supported release and the libraries are the payload's, else the exit status after a
// message.
int install_arguments(int argc, char **argv, char folder[PATH_SIZE]);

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

// Stages the payload's INFs. Returns 0 when there are some, 1 after a message when the payload
// has INFs but none could be written, -1 after a message when the payload has none.
int stage_payload_infs();
// "driver remove [--force]": removes the store's copies of the payload's INFs.
int driver_remove(bool force);

// The device's instance id into id, or "(device <index>)" when the system gives none.
enum { DEVICE_ID_SIZE = 1024 };
void device_instance_id(HDEVINFO devices, SP_DEVINFO_DATA *device, DWORD index, char id[DEVICE_ID_SIZE]);

// The line that names a file the add-on created and the user changed since, kept as it is.
extern const char kept_changed_line[];

// Prints the one-line usage to stderr; returns the exit status for a wrong command line.
int usage();
