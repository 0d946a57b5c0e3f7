// The Windows version from the kernel itself: the version call that programs usually make is
// shimmed to an old answer for programs whose manifest does not name the newer system.
#include <windows.h>

#include "platform/windows_version.h"

typedef LONG(WINAPI *rtl_get_version_call)(OSVERSIONINFOW *);
typedef BOOL(WINAPI *is_wow64_process_call)(HANDLE, BOOL *);

// Both calls are looked up: neither is in the import libraries of every system the program runs
// on (the first Windows XP has no IsWow64Process).
static FARPROC system_call(const char *module, const char *name)
{
    HMODULE handle = GetModuleHandleA(module);
    return handle != NULL ? GetProcAddress(handle, name) : NULL;
}

windows_version running_windows_version()
{
    windows_version version = {0, 0, false};
    rtl_get_version_call rtl_get_version = (rtl_get_version_call)(void *)system_call("ntdll.dll", "RtlGetVersion");
    OSVERSIONINFOW info;
    ZeroMemory(&info, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    if (rtl_get_version != NULL && rtl_get_version(&info) == 0) {
        version.major = info.dwMajorVersion;
        version.minor = info.dwMinorVersion;
    }
    is_wow64_process_call is_wow64_process =
        (is_wow64_process_call)(void *)system_call("kernel32.dll", "IsWow64Process");
    BOOL wow64 = FALSE;
    if (is_wow64_process != NULL && is_wow64_process(GetCurrentProcess(), &wow64))
        version.wow64 = wow64 != FALSE;
    return version;
}
