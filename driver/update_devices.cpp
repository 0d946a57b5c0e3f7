// Pointing devices at an installed INF: present ones updated now, absent ones flagged so that the
// system installs their driver anew when they next appear.
#include <string.h>

#include "driver/driver.h"
#include "payload/payload.h"
#include "install/program_hooks.h"
#include "platform/setup_api.h"

// Room for a device's id list: the value plus two NULs that stay, so that a list the registry
// holds without its terminators still ends.
enum { ID_LIST_SIZE = 32768, ID_LIST_ROOM = ID_LIST_SIZE - 2 };

// 1 when the device is absent and its reinstall flag could be stored, else 0.
static int mark_absent_for_reinstall(HDEVINFO devices, SP_DEVINFO_DATA *device)
{
    ULONG status = 0, problem = 0;
    if (CM_Get_DevNode_Status(&status, &problem, device->DevInst, 0) != CR_NO_SUCH_DEVNODE)
        return 0;
    DWORD flags = 0, type = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(devices, device, SPDRP_CONFIGFLAGS, &type, (BYTE *)&flags, sizeof flags,
                                           NULL))
        return 0;
    flags |= CONFIGFLAG_REINSTALL;
    return SetupDiSetDeviceRegistryPropertyA(devices, device, SPDRP_CONFIGFLAGS, (BYTE *)&flags, sizeof flags) ? 1 : 0;
}

// mark_absent_for_reinstall of the device when its id list of that property holds the id.
static int mark_if_listed(HDEVINFO devices, SP_DEVINFO_DATA *device, DWORD property, const char *id, char *list)
{
    DWORD type = 0, length = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(devices, device, property, &type, (BYTE *)list, ID_LIST_ROOM, &length) ||
        type != REG_MULTI_SZ || length > ID_LIST_ROOM)
        return 0;
    list[length] = '\0';
    list[length + 1] = '\0';
    return multi_sz_contains(list, id) ? mark_absent_for_reinstall(devices, device) : 0;
}

int update_devices_for_id(const char *inf, const char *hardware_id)
{
    // Counts once however many present devices it updated.
    int count = UpdateDriverForPlugAndPlayDevicesA((HWND)main_window_handle, hardware_id, inf, 0, NULL) ? 1 : 0;
    HDEVINFO devices = SetupDiGetClassDevsA(NULL, NULL, NULL, DIGCF_ALLCLASSES);
    if (devices == INVALID_HANDLE_VALUE)
        return count;
    static char list[ID_LIST_SIZE];
    SP_DEVINFO_DATA device;
    for (DWORD index = 0;; index++) {
        // The record's own size, which differs between 32-bit (28) and 64-bit (32) programs.
        device.cbSize = sizeof(SP_DEVINFO_DATA);
        if (!SetupDiEnumDeviceInfo(devices, index, &device))
            break;
        count += mark_if_listed(devices, &device, SPDRP_HARDWAREID, hardware_id, list);
        count += mark_if_listed(devices, &device, SPDRP_COMPATIBLEIDS, hardware_id, list);
    }
    SetupDiDestroyDeviceInfoList(devices);
    return count;
}

int update_devices_from_inf(const char *inf)
{
    HINF handle = SetupOpenInfFileA(inf, NULL, INF_STYLE_WIN4, NULL);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    INFCONTEXT line;
    if (SetupFindFirstLineA(handle, "DeviceList", NULL, &line)) {
        static char text[8192];
        do {
            if (!SetupGetLineTextA(&line, handle, "DeviceList", NULL, text, sizeof text, NULL))
                continue;
            // The install section's name, then the hardware id, taken whole.
            const char *hardware_id = skip_prefix(text, "DriverInstall,");
            if (hardware_id != NULL && *hardware_id != '\0')
                count += update_devices_for_id(inf, hardware_id);
        } while (SetupFindNextLine(&line, &line));
    }
    SetupCloseInfFile(handle);
    return count;
}

int update_all_devices()
{
    int count = 0;
    for (int i = 0; i < staged_inf_count; i++)
        if (staged_inf_installed[i])
            count += update_devices_from_inf(staged_inf_path[i]);
    return count;
}
