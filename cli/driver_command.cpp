// "driver status" and "driver install": the driver page's check, and its Next, without the window.
#include <stdio.h>
#include <string.h>

#include "cli/cli.h"
#include "driver/driver.h"
#include "install/install.h"
#include "payload/payload.h"
#include "platform/native_window.h"
#include "platform/setup_api.h"

// No window here: the system's dialogs get no parent.
native_window main_window_handle;

static bool payload_has_inf()
{
    for (int i = 0; i < PAYLOAD_COUNT; i++)
        if (has_suffix(payload_name[i], ".inf"))
            return true;
    return false;
}

// Stages the payload's INFs. Returns 0 when there are some, 1 after a message when the payload
// has INFs but none could be written, -1 when the payload has none.
static int stage()
{
    if (stage_driver_infs() != 0)
        return 0;
    if (!payload_has_inf()) {
        printf("the payload holds no INF\n");
        return -1;
    }
    fprintf(stderr, "no INF could be staged in the temporary directory%s%s\n", error_text[0] ? ": " : "",
            error_text);
    return 1;
}

static bool device_lists(HDEVINFO devices, SP_DEVINFO_DATA *device, DWORD property, const char *id)
{
    static char list[32768];
    DWORD type = 0, length = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(devices, device, property, &type, (BYTE *)list, sizeof list - 2, &length) ||
        type != REG_MULTI_SZ)
        return false;
    list[length] = list[length + 1] = '\0';
    return multi_sz_contains(list, id);
}

// One line per device, present or not, that lists the hardware id among its ids.
static void print_devices_for_id(const char *hardware_id)
{
    printf("  %s:", hardware_id);
    HDEVINFO devices = SetupDiGetClassDevsA(NULL, NULL, NULL, DIGCF_ALLCLASSES);
    if (devices == INVALID_HANDLE_VALUE) {
        printf(" the devices cannot be listed (error %08X)\n", (unsigned)GetLastError());
        return;
    }
    int count = 0;
    SP_DEVINFO_DATA device;
    for (DWORD index = 0;; index++) {
        device.cbSize = sizeof(SP_DEVINFO_DATA);
        if (!SetupDiEnumDeviceInfo(devices, index, &device))
            break;
        if (!device_lists(devices, &device, SPDRP_HARDWAREID, hardware_id) &&
            !device_lists(devices, &device, SPDRP_COMPATIBLEIDS, hardware_id))
            continue;
        char instance_id[1024];
        if (!SetupDiGetDeviceInstanceIdA(devices, &device, instance_id, sizeof instance_id, NULL))
            snprintf(instance_id, sizeof instance_id, "(device %u)", (unsigned)index);
        ULONG status = 0, problem = 0;
        DWORD flags = 0;
        if (CM_Get_DevNode_Status(&status, &problem, device.DevInst, 0) != CR_NO_SUCH_DEVNODE)
            printf("\n    %s present", instance_id);
        else if (SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_CONFIGFLAGS, NULL, (BYTE *)&flags,
                                                   sizeof flags, NULL) &&
                 (flags & CONFIGFLAG_REINSTALL) != 0)
            printf("\n    %s absent, driver reinstalled when it next appears", instance_id);
        else
            printf("\n    %s absent", instance_id);
        count++;
    }
    SetupDiDestroyDeviceInfoList(devices);
    printf(count == 0 ? " no device\n" : "\n");
}

// The hardware ids that the INF's [DeviceList] installs, each with its devices.
static void print_devices(const char *inf)
{
    HINF handle = SetupOpenInfFileA(inf, NULL, INF_STYLE_WIN4, NULL);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    INFCONTEXT line;
    if (SetupFindFirstLineA(handle, "DeviceList", NULL, &line)) {
        char text[8192];
        do {
            if (!SetupGetLineTextA(&line, handle, "DeviceList", NULL, text, sizeof text, NULL))
                continue;
            const char *hardware_id = skip_prefix(text, "DriverInstall,");
            if (hardware_id != NULL && *hardware_id != '\0')
                print_devices_for_id(hardware_id);
        } while (SetupFindNextLine(&line, &line));
    }
    SetupCloseInfFile(handle);
}

static int driver_status()
{
    int staged = stage();
    if (staged != 0)
        return staged < 0 ? 0 : 1;
    int missing = count_missing_infs();
    for (int i = 0; i < staged_inf_count; i++) {
        printf("%s: %s\n", staged_inf_path[i], staged_inf_installed[i] ? "installed" : "not installed");
        print_devices(staged_inf_path[i]);
    }
    return fflush(stdout) == 0 && missing == 0 ? 0 : 1;
}

static int driver_install()
{
    int staged = stage();
    if (staged != 0)
        return staged < 0 ? 0 : 1;
    count_missing_infs();
    if (install_missing_infs() != 0) {
        fprintf(stderr, "%s\n", error_text);
        return 1;
    }
    for (int i = 0; i < staged_inf_count; i++)
        printf("%s: installed\n", staged_inf_path[i]);
    return fflush(stdout) == 0 ? 0 : 1;
}

int driver_command(int argc, char **argv)
{
    if (argc == 1 && strcmp(argv[0], "status") == 0)
        return driver_status();
    if (argc == 1 && strcmp(argv[0], "install") == 0)
        return driver_install();
    return usage();
}
