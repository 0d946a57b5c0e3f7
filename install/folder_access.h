// The engine's plain accesses to files below the Arduino folder, each by one name, beside the
// platform's (platform/file_system.h): what a path is, reading it, removing it, its permissions.
#pragma once
#include <stdio.h>
#include <sys/stat.h>

#include "platform/file_system.h"  // remove_file

// What is at path, following links. Returns 0, or -1 with the system's reason in errno.
int path_status(const char *path, struct stat *status);
// Opens the file at path for reading, following links; null with the reason in errno.
FILE *open_for_reading(const char *path);
// Sets the permissions of the file at path. Returns 0, or -1 with the reason in errno.
int set_permissions(const char *path, unsigned mode);
