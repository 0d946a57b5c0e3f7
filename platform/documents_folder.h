// The current user's documents folder, where the folder page starts browsing.
#pragma once

#include "platform/path_size.h"

// Writes the documents folder, terminated, into buffer (PATH_SIZE bytes) and
// returns 0; spelled as the window lists paths (path_encoding.h), it may use "\\" separators
// and may lack a trailing separator.
// Returns -1 when there is none or it does not fit; the buffer's contents are then undefined.
int documents_folder(char *buffer);

// The folder to start in when there is no documents folder: the root of the system drive.
extern const char documents_folder_fallback[];
