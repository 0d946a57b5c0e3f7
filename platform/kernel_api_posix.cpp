// Our layer for the kernel calls: a per-thread last error, calloc'd local memory, closable handles.
#include <stdlib.h>

#include "platform/kernel_api.h"

static thread_local DWORD last_error;

DWORD GetLastError(void)
{
    return last_error;
}

void SetLastError(DWORD code)
{
    last_error = code;
}

BOOL fail_with(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

HLOCAL LocalAlloc(unsigned flags, SIZE_T bytes)
{
    void *memory = (flags & LPTR) == LPTR ? calloc(1, bytes ? bytes : 1) : malloc(bytes ? bytes : 1);
    if (memory == NULL)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

HLOCAL LocalFree(HLOCAL memory)
{
    free(memory);
    return NULL;
}

BOOL CloseHandle(HANDLE handle)
{
    if (handle == NULL) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    layer_handle *object = (layer_handle *)handle;
    object->close(object);
    return TRUE;
}
