// On Windows the documents folder is the shell's personal folder, in UTF-8 as the window
// lists paths: the ANSI call would give "?" for a user name outside the code page.
#include <windows.h>
#include <shlobj.h>

#include "platform/documents_folder.h"

const char documents_folder_fallback[] = "C:/";

int documents_folder(char *buffer)
{
    wchar_t folder[MAX_PATH];
    // Not created when missing: a folder the user never made is no place to look for Arduino.
    if (!SHGetSpecialFolderPathW(NULL, folder, CSIDL_PERSONAL, FALSE))
        return -1;
    return WideCharToMultiByte(CP_UTF8, 0, folder, -1, buffer, PATH_SIZE, NULL, NULL) > 0 ? 0 : -1;
}
