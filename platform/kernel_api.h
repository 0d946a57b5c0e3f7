// The Windows kernel calls the program makes: last error, local memory, handles.
// On Windows these are the system's own; elsewhere our layer gives the same calls.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint32_t DWORD;
typedef DWORD *PDWORD;
typedef void *HANDLE;
typedef HANDLE *PHANDLE;
typedef void *PVOID;
typedef void *HLOCAL;
typedef size_t SIZE_T;

#define TRUE 1
#define FALSE 0
#define LPTR 0x0040

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000

#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_DATA 13
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_NO_MORE_ITEMS 259
#define ERROR_MR_MID_NOT_FOUND 317

// The failure code of the last call of this layer that failed, per thread.
DWORD GetLastError(void);
void SetLastError(DWORD code);
// How this layer's calls fail: the code becomes the last error, and the call returns FALSE.
BOOL fail_with(DWORD code);

// LPTR memory is zero-filled. LocalFree returns null on success.
HLOCAL LocalAlloc(unsigned flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL memory);

BOOL CloseHandle(HANDLE handle);

// The user's private temporary directory, ending in "/": $TMPDIR when set, else
// /tmp/vantorix-<uid>/, made with mode 0700 when missing. Returns the text's length; the size
// it needs, terminator included, when it does not fit; 0 (ERROR_ACCESS_DENIED) when that
// directory is a link, another user's, or open to others.
DWORD GetTempPathA(DWORD size, char *buffer);

// Our text, ending in "\r\n", for a code this layer sets: FORMAT_MESSAGE_FROM_SYSTEM, with
// or without FORMAT_MESSAGE_IGNORE_INSERTS (our texts have no inserts).
// Returns its length, or 0: ERROR_MR_MID_NOT_FOUND for another code, ERROR_INSUFFICIENT_BUFFER.
DWORD FormatMessageA(DWORD flags, const void *source, DWORD code, DWORD language, char *buffer, DWORD size,
                     va_list *arguments);

// What every handle of this layer begins with: how CloseHandle releases it.
struct layer_handle {
    void (*close)(struct layer_handle *handle);
};
#endif

// Where the INFs are staged when the temporary directory cannot be had: the system drive's root
// on Windows; on other systems nowhere, since only the user's private directory is safe there.
#ifdef _WIN32
const char *const temp_path_fallback = "C:\\";
#else
const char *const temp_path_fallback = NULL;
#endif
