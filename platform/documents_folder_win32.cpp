// On Windows the documents folder is the shell's personal folder.
#include <windows.h>
#include <shlobj.h>

#include "platform/documents_folder.h"

static_assert(DOCUMENTS_FOLDER_SIZE >= MAX_PATH, "the shell writes up to MAX_PATH bytes");

const char documents_folder_fallback[] = "C:/";

int documents_folder(char *buffer)
{
    // Not created when missing: a folder the user never made is no place to look for Arduino.
    return SHGetSpecialFolderPathA(NULL, buffer, CSIDL_PERSONAL, FALSE) ? 0 : -1;
}
