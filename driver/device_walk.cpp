// The walks that the driver's device update and the command line's reports share: the hardware
// ids an INF installs, the devices the system knows, and whether a device lists an id.
#include "driver/driver.h"
#include "payload/payload.h"

// Room for a device's id list: the value plus two NULs that stay, so that a list the registry
// holds without its terminators still ends.
enum { ID_LIST_SIZE = 32768, ID_LIST_ROOM = ID_LIST_SIZE - 2 };

bool device_lists_id(HDEVINFO devices, SP_DEVINFO_DATA *device, DWORD property, const char *id)
{
    static char list[ID_LIST_SIZE];
    DWORD type = 0, length = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(devices, device, property, &type, (BYTE *)list, ID_LIST_ROOM, &length) ||
        type != REG_MULTI_SZ || length > ID_LIST_ROOM)
        return false;
    list[length] = '\0';
    list[length + 1] = '\0';
    return multi_sz_contains(list, id);
}

bool each_device(void (*each)(HDEVINFO devices, SP_DEVINFO_DATA *device, DWORD index, void *data), void *data)
{
    HDEVINFO devices = SetupDiGetClassDevsA(NULL, NULL, NULL, DIGCF_ALLCLASSES);
    if (devices == INVALID_HANDLE_VALUE)
        return false;
    SP_DEVINFO_DATA device;
    for (DWORD index = 0;; index++) {
        // The record's own size, which differs between 32-bit (28) and 64-bit (32) programs.
        device.cbSize = sizeof(SP_DEVINFO_DATA);
        if (!SetupDiEnumDeviceInfo(devices, index, &device))
            break;
        each(devices, &device, index, data);
    }
    SetupDiDestroyDeviceInfoList(devices);
    return true;
}

void each_device_list_id(const char *inf, void (*each)(const char *hardware_id, void *data), void *data)
{
    HINF handle = SetupOpenInfFileA(inf, NULL, INF_STYLE_WIN4, NULL);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    INFCONTEXT line;
    if (SetupFindFirstLineA(handle, "DeviceList", NULL, &line)) {
        static char text[8192];
        do {
            if (!SetupGetLineTextA(&line, handle, "DeviceList", NULL, text, sizeof text, NULL))
                continue;
            // The install section's name, then the hardware id, taken whole.
            const char *hardware_id = skip_prefix(text, "DriverInstall,");
            if (hardware_id != NULL && *hardware_id != '\0')
                each(hardware_id, data);
        } while (SetupFindNextLine(&line, &line));
    }
    SetupCloseInfFile(handle);
}
