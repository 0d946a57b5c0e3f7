// The Windows kernel calls the program makes: last error, local memory, handles.
// On Windows these are the system's own; elsewhere our layer gives the same calls.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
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

#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122

// The failure code of the last call of this layer that failed, per thread.
DWORD GetLastError(void);
void SetLastError(DWORD code);

// LPTR memory is zero-filled. LocalFree returns null on success.
HLOCAL LocalAlloc(unsigned flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL memory);

BOOL CloseHandle(HANDLE handle);

// What every handle of this layer begins with: how CloseHandle releases it.
struct layer_handle {
    void (*close)(struct layer_handle *handle);
};
#endif
