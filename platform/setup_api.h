// The Windows setup services, device installation and configuration manager calls the driver
// code makes: INF reading, the installed-INF store, devices and their properties.
// On Windows these are the system's own; elsewhere our layer gives the same calls, backed by a
// store directory of INF files and a device list in it.
#pragma once

#include "platform/kernel_api.h"

#ifdef _WIN32
#include <setupapi.h>
#include <cfgmgr32.h>
#include <newdev.h>
#include <regstr.h>
#else
typedef unsigned int UINT;
typedef UINT *PUINT;
typedef uint16_t WORD;
typedef uint32_t ULONG;
typedef ULONG *PULONG;
typedef uintptr_t ULONG_PTR;
typedef BYTE *PBYTE;
typedef BOOL *PBOOL;
typedef void *HWND;
typedef PVOID HINF;
typedef PVOID HDEVINFO;
typedef DWORD DEVINST;
typedef DWORD CONFIGRET;
typedef int32_t LONG;
typedef PVOID HKEY;

typedef struct {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;

// Where a line search stands: the INF, and the section and line within it.
typedef struct {
    PVOID Inf;
    PVOID CurrentInf;
    UINT Section;
    UINT Line;
} INFCONTEXT, *PINFCONTEXT;

// One device of a device set. cbSize must be sizeof(SP_DEVINFO_DATA): 28 bytes for 32-bit
// programs, 32 for 64-bit ones.
typedef struct {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
} SP_DEVINFO_DATA, *PSP_DEVINFO_DATA;

#define INF_STYLE_WIN4 0x00000002
#define SPOST_NONE 0
#define DIGCF_ALLCLASSES 0x00000004
#define SPDRP_HARDWAREID 0x00000001
#define SPDRP_COMPATIBLEIDS 0x00000002
#define SPDRP_CONFIGFLAGS 0x0000000A
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define CONFIGFLAG_REINSTALL 0x00000020
#define SUOI_FORCEDELETE 0x00000001
#define DICS_FLAG_GLOBAL 0x00000001
#define DIREG_DRV 0x00000002
#define KEY_QUERY_VALUE 0x0001
#define REG_SZ 1
#define ERROR_SUCCESS 0
#define ERROR_MORE_DATA 234

#define CR_SUCCESS 0x00000000
#define CR_INVALID_POINTER 0x00000003
#define CR_INVALID_FLAG 0x00000004
#define CR_INVALID_DEVNODE 0x00000005
#define CR_NO_SUCH_DEVNODE 0x0000000D

#define ERROR_EXPECTED_SECTION_NAME 0xE0000000
#define ERROR_BAD_SECTION_NAME_LINE 0xE0000001
#define ERROR_WRONG_INF_STYLE 0xE0000100
#define ERROR_SECTION_NOT_FOUND 0xE0000101
#define ERROR_LINE_NOT_FOUND 0xE0000102
#define ERROR_INVALID_REG_PROPERTY 0xE0000209
#define ERROR_KEY_DOES_NOT_EXIST 0xE0000204
#define ERROR_NO_SUCH_DEVINST 0xE000020B
#define ERROR_IN_WOW64 0xE0000235
#define ERROR_INF_IN_USE_BY_DEVICES 0xE000023D
#define ERROR_INVALID_USER_BUFFER 1784

// Opens an INF. A name without "/" is one of the store's INFs. INF_STYLE_WIN4 needs a [Version]
// Signature of "$Windows NT$" or "$Chicago$", in any case. INVALID_HANDLE_VALUE on failure:
// ERROR_FILE_NOT_FOUND, ERROR_WRONG_INF_STYLE, ERROR_EXPECTED_SECTION_NAME (text before the first
// section), ERROR_BAD_SECTION_NAME_LINE (a "[" without "]").
HINF SetupOpenInfFileA(const char *name, const char *inf_class, DWORD style, PUINT error_line);
void SetupCloseInfFile(HINF inf);
// The first line of a section (names compared ignoring case), or of its lines with that key when
// key is not null. FALSE with ERROR_SECTION_NOT_FOUND or ERROR_LINE_NOT_FOUND.
BOOL SetupFindFirstLineA(HINF inf, const char *section, const char *key, PINFCONTEXT context);
// The next line of the same section into out (which may be in); FALSE with ERROR_LINE_NOT_FOUND
// after the last.
BOOL SetupFindNextLine(PINFCONTEXT in, PINFCONTEXT out);
// The text of the context's line (or, without a context, of the first line of section with key):
// its fields after the key joined with ",", quotes removed, %strings% replaced. required_size
// counts the terminator. A text that does not fit fails with ERROR_INSUFFICIENT_BUFFER and
// writes nothing.
BOOL SetupGetLineTextA(PINFCONTEXT context, HINF inf, const char *section, const char *key, char *buffer,
                       DWORD size, PDWORD required_size);

// The names of a directory's INFs of that style, each terminated, the list ended by an empty
// name; a null directory is the store. With a null buffer only required_size is given.
// FALSE with ERROR_INSUFFICIENT_BUFFER when the list does not fit.
BOOL SetupGetInfFileListA(const char *directory, DWORD style, char *buffer, DWORD size, PDWORD required_size);
// Installs an INF into the store as the next free "oemN.inf", or finds it there already.
// Administrators only (ERROR_ACCESS_DENIED); fails as SetupOpenInfFileA does for a missing or
// invalid source.
BOOL SetupCopyOEMInfA(const char *source, const char *media_location, DWORD media_type, DWORD copy_style,
                      char *destination, DWORD destination_size, PDWORD required_size,
                      char **destination_name);
// Removes one of the store's INFs, named as the store lists it ("oem0.inf"). Administrators
// only. FALSE with ERROR_INF_IN_USE_BY_DEVICES while a device's driver comes from it, unless
// flags is SUOI_FORCEDELETE; the devices then keep the driver they have.
BOOL SetupUninstallOEMInfA(const char *inf_name, DWORD flags, PVOID reserved);

// Binds the present devices that list hardware_id (ASCII case ignored) to the INF's driver.
// Administrators only, and never a 32-bit program on 64-bit Windows (ERROR_IN_WOW64). TRUE when
// one was updated, else FALSE (ERROR_NO_SUCH_DEVINST when none matched).
BOOL UpdateDriverForPlugAndPlayDevicesA(HWND parent, const char *hardware_id, const char *inf_path,
                                        DWORD flags, PBOOL reboot_required);

// Every device known, present or not: DIGCF_ALLCLASSES, no class, no enumerator.
HDEVINFO SetupDiGetClassDevsA(const GUID *device_class, const char *enumerator, HWND parent, DWORD flags);
// The device at index; FALSE with ERROR_NO_MORE_ITEMS past the last, ERROR_INVALID_USER_BUFFER
// when data->cbSize is not sizeof(SP_DEVINFO_DATA).
BOOL SetupDiEnumDeviceInfo(HDEVINFO devices, DWORD index, PSP_DEVINFO_DATA data);
BOOL SetupDiGetDeviceInstanceIdA(HDEVINFO devices, PSP_DEVINFO_DATA data, char *buffer, DWORD size,
                                 PDWORD required_size);
// SPDRP_HARDWAREID and SPDRP_COMPATIBLEIDS as REG_MULTI_SZ (ERROR_INVALID_DATA when the device
// has none), SPDRP_CONFIGFLAGS as a 4-byte REG_DWORD.
BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO devices, PSP_DEVINFO_DATA data, DWORD property, PDWORD type,
                                       PBYTE buffer, DWORD size, PDWORD required_size);
// Stores SPDRP_CONFIGFLAGS (4 bytes). Administrators only.
BOOL SetupDiSetDeviceRegistryPropertyA(HDEVINFO devices, PSP_DEVINFO_DATA data, DWORD property,
                                       const BYTE *buffer, DWORD size);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO devices);
// The device's driver key (DICS_FLAG_GLOBAL, profile 0, DIREG_DRV), whose "InfPath" value, a
// REG_SZ, is the store's name of the INF its driver comes from. INVALID_HANDLE_VALUE with
// ERROR_KEY_DOES_NOT_EXIST for a device without a driver.
HKEY SetupDiOpenDevRegKey(HDEVINFO devices, PSP_DEVINFO_DATA data, DWORD scope, DWORD profile, DWORD key_type,
                          DWORD access);
// ERROR_SUCCESS, ERROR_MORE_DATA when the value does not fit (size then says what it needs),
// ERROR_FILE_NOT_FOUND for another value name.
LONG RegQueryValueExA(HKEY key, const char *name, PDWORD reserved, PDWORD type, PBYTE data, PDWORD size);
LONG RegCloseKey(HKEY key);

// CR_NO_SUCH_DEVNODE for a device that is not present; CR_SUCCESS with status and problem 0
// for one that is.
CONFIGRET CM_Get_DevNode_Status(PULONG status, PULONG problem, DEVINST device, ULONG flags);
#endif
