// Pointing devices at an installed INF: present ones updated now, absent ones flagged so that the
// system installs their driver anew when they next appear.
#include "driver/driver.h"
#include "install/program_hooks.h"
#include "platform/setup_api.h"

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

struct marking {
    const char *id;
    int count;
};

// Each id list of the device that holds the id marks it once more.
static void mark_if_listed(HDEVINFO devices, SP_DEVINFO_DATA *device, DWORD, void *data)
{
    static const DWORD id_lists[] = {SPDRP_HARDWAREID, SPDRP_COMPATIBLEIDS};
    marking *mark = (marking *)data;
    for (DWORD property : id_lists)
        if (device_lists_id(devices, device, property, mark->id))
            mark->count += mark_absent_for_reinstall(devices, device);
}

int update_devices_for_id(const char *inf, const char *hardware_id)
{
    // Counts once however many present devices it updated.
    marking mark = {hardware_id, 0};
    mark.count = UpdateDriverForPlugAndPlayDevicesA((HWND)main_window_handle, hardware_id, inf, 0, NULL) ? 1 : 0;
    each_device(mark_if_listed, &mark);
    return mark.count;
}

struct inf_update {
    const char *inf;
    int count;
};

static void update_for_id(const char *hardware_id, void *data)
{
    inf_update *update = (inf_update *)data;
    update->count += update_devices_for_id(update->inf, hardware_id);
}

int update_devices_from_inf(const char *inf)
{
    inf_update update = {inf, 0};
    each_device_list_id(inf, update_for_id, &update);
    return update.count;
}

int update_all_devices()
{
    int count = 0;
    for (int i = 0; i < staged_inf_count; i++)
        if (staged_inf_installed[i])
            count += update_devices_from_inf(staged_inf_path[i]);
    return count;
}
