// Our layer's devices: a device list in the store, device sets read from it, their properties,
// node status, and binding present devices to an INF's driver.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/setup_layer_posix.h"
#include "platform/windows_version.h"

namespace {

struct device_record {
    std::string instance_id;
    std::vector<std::string> hardware_ids;
    std::vector<std::string> compatible_ids;
    bool present;
    DWORD config_flags;
    std::string bound_inf;
};

// One line of the list file as it stands, and the device it describes when it is well formed.
// A device's line is written anew; every other line goes back byte for byte, its ending too.
struct list_line {
    std::string text;    // without its ending
    std::string ending;  // "\n", "\r\n", or what the last line has instead
    bool is_device;
    device_record device;
};

const DWORD driver_key_magic = 0x4B525644;

// A device's driver key: what it holds of the device when it was opened.
struct driver_key {
    DWORD magic;
    std::string inf_name;
};

const DWORD device_set_magic = 0x44455653;

struct device_set {
    DWORD magic;
    std::vector<device_record> devices;
    std::vector<DEVINST> nodes;
};

}

// Device instance handles live as long as the process, as the platform's do: one per instance
// id seen, numbered from 1.
static std::vector<std::string> known_nodes;

static DEVINST node_of(const std::string &instance_id)
{
    for (size_t i = 0; i < known_nodes.size(); i++)
        if (known_nodes[i] == instance_id)
            return (DEVINST)(i + 1);
    known_nodes.push_back(instance_id);
    return (DEVINST)known_nodes.size();
}

static std::string device_list_path()
{
    std::string store = setup_store_dir();
    return store.empty() ? store : store + "devices.txt";
}

static std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        size_t next = text.find(separator, at);
        parts.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            return parts;
        at = next + 1;
    }
}

static bool parse_ids(const std::string &field, std::vector<std::string> &ids)
{
    ids.clear();
    if (field.empty())
        return true;
    ids = split(field, ',');
    for (const std::string &id : ids)
        if (id.empty())
            return false;
    return true;
}

// Decimal, or hexadecimal after "0x": a leading "0" makes no octal number, and every byte of the
// field is a digit.
static bool parse_flags(const std::string &field, DWORD &flags)
{
    bool hexadecimal = field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X');
    std::string digits = field.substr(hexadecimal ? 2 : 0);
    if (digits.empty() ||
        digits.find_first_not_of(hexadecimal ? "0123456789ABCDEFabcdef" : "0123456789") != std::string::npos)
        return false;
    unsigned long long value = strtoull(digits.c_str(), NULL, hexadecimal ? 16 : 10);
    if (value > 0xFFFFFFFFull)
        return false;
    flags = (DWORD)value;
    return true;
}

/*
 * The device list, "devices.txt" in the store: one device per line, six fields separated by tabs.
 *   instance id     the device's own name, e.g. USB\VID_2341&PID_0043\5&2A0B&0&1; unique in the list
 *   hardware ids    ","-separated, most specific first; empty for none
 *   compatible ids  the same
 *   presence        "present" (plugged in) or "absent" (remembered only)
 *   config flags    a 32-bit number, decimal or 0x-hexadecimal
 *   bound INF       the store's name of the INF whose driver the device uses; empty for none
 * Blank lines and lines beginning with "#" are comments. A line with another count of fields, an
 * empty or repeated instance id, an empty id between commas, another presence word or flags
 * that are no 32-bit number is ignored; writes keep such lines as they are.
 */
static bool parse_device(const std::string &text, device_record &device)
{
    if (text.empty() || text[0] == '#')
        return false;
    std::vector<std::string> fields = split(text, '\t');
    if (fields.size() != 6 || fields[0].empty())
        return false;
    device.instance_id = fields[0];
    if (!parse_ids(fields[1], device.hardware_ids) || !parse_ids(fields[2], device.compatible_ids))
        return false;
    if (fields[3] == "present")
        device.present = true;
    else if (fields[3] == "absent")
        device.present = false;
    else
        return false;
    if (!parse_flags(fields[4], device.config_flags))
        return false;
    device.bound_inf = fields[5];
    return true;
}

static std::string joined(const std::vector<std::string> &ids)
{
    std::string text;
    for (size_t i = 0; i < ids.size(); i++)
        text += (i > 0 ? "," : "") + ids[i];
    return text;
}

static std::string device_line(const device_record &device)
{
    char flags[16];
    snprintf(flags, sizeof flags, "0x%08X", (unsigned)device.config_flags);
    return device.instance_id + "\t" + joined(device.hardware_ids) + "\t" + joined(device.compatible_ids) + "\t" +
           (device.present ? "present" : "absent") + "\t" + flags + "\t" + device.bound_inf;
}

// The list file's lines; a store without the file has no devices. Returns 0 or a code.
static DWORD read_device_list(std::vector<list_line> &lines)
{
    std::string path = device_list_path();
    if (path.empty())
        return ERROR_PATH_NOT_FOUND;
    std::string bytes;
    DWORD code = read_whole_file(path, bytes);
    if (code == ERROR_FILE_NOT_FOUND)
        return 0;
    if (code != 0)
        return code;
    std::vector<std::string> pieces = split(bytes, '\n');
    for (size_t i = 0; i < pieces.size(); i++) {
        std::string &text = pieces[i];
        bool last = i + 1 == pieces.size();
        if (last && text.empty())
            break;
        list_line line = {text, last ? "" : "\n", false, device_record()};
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.ending.insert(0, "\r");
        }
        line.is_device = parse_device(line.text, line.device);
        for (const list_line &earlier : lines)
            if (line.is_device && earlier.is_device && earlier.device.instance_id == line.device.instance_id)
                line.is_device = false;
        lines.push_back(line);
    }
    return 0;
}

static DWORD write_device_list(const std::vector<list_line> &lines)
{
    std::string bytes;
    for (const list_line &line : lines)
        bytes += line.is_device ? device_line(line.device) + "\n" : line.text + line.ending;
    return replace_whole_file(device_list_path(), bytes);
}

static list_line *find_device(std::vector<list_line> &lines, const std::string &instance_id)
{
    for (list_line &line : lines)
        if (line.is_device && line.device.instance_id == instance_id)
            return &line;
    return NULL;
}

static bool lists_id(const device_record &device, const char *id)
{
    for (const std::vector<std::string> *ids : {&device.hardware_ids, &device.compatible_ids})
        for (const std::string &listed : *ids)
            if (equal_ignoring_case(listed, id))
                return true;
    return false;
}

HDEVINFO SetupDiGetClassDevsA(const GUID *device_class, const char *enumerator, HWND, DWORD flags)
{
    // The list holds no classes or enumerators: only the set of every device can be had.
    if (device_class != NULL || enumerator != NULL || (flags & DIGCF_ALLCLASSES) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<list_line> lines;
    DWORD code = read_device_list(lines);
    if (code != 0) {
        SetLastError(code);
        return INVALID_HANDLE_VALUE;
    }
    device_set *set = new device_set;
    set->magic = device_set_magic;
    for (const list_line &line : lines)
        if (line.is_device) {
            set->devices.push_back(line.device);
            set->nodes.push_back(node_of(line.device.instance_id));
        }
    return set;
}

static device_set *open_set(HDEVINFO devices)
{
    if (devices == NULL || devices == INVALID_HANDLE_VALUE || ((device_set *)devices)->magic != device_set_magic)
        return NULL;
    return (device_set *)devices;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO devices)
{
    device_set *set = open_set(devices);
    if (set == NULL)
        return fail_with(ERROR_INVALID_HANDLE);
    set->magic = 0;
    delete set;
    return TRUE;
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO devices, DWORD index, PSP_DEVINFO_DATA data)
{
    device_set *set = open_set(devices);
    if (set == NULL)
        return fail_with(ERROR_INVALID_HANDLE);
    if (data == NULL)
        return fail_with(ERROR_INVALID_PARAMETER);
    if (data->cbSize != sizeof(SP_DEVINFO_DATA))
        return fail_with(ERROR_INVALID_USER_BUFFER);
    if (index >= set->devices.size())
        return fail_with(ERROR_NO_MORE_ITEMS);
    memset(&data->ClassGuid, 0, sizeof data->ClassGuid);
    data->DevInst = set->nodes[index];
    data->Reserved = index + 1;
    return TRUE;
}

// The set's device that the record names, or null with the code set.
static device_record *record_device(HDEVINFO devices, PSP_DEVINFO_DATA data)
{
    device_set *set = open_set(devices);
    if (set == NULL) {
        SetLastError(ERROR_INVALID_HANDLE);
        return NULL;
    }
    if (data == NULL || data->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(data == NULL ? ERROR_INVALID_PARAMETER : ERROR_INVALID_USER_BUFFER);
        return NULL;
    }
    for (size_t i = 0; i < set->nodes.size(); i++)
        if (set->nodes[i] == data->DevInst)
            return &set->devices[i];
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
}

// Copies a value out as the platform does: the size it needs always, the bytes when they fit.
static BOOL give_bytes(const std::string &value, void *buffer, DWORD size, PDWORD required_size)
{
    if (required_size != NULL)
        *required_size = (DWORD)value.size();
    if (buffer == NULL && size != 0)
        return fail_with(ERROR_INVALID_PARAMETER);
    if (value.size() > size)
        return fail_with(ERROR_INSUFFICIENT_BUFFER);
    memcpy(buffer, value.data(), value.size());
    return TRUE;
}

BOOL SetupDiGetDeviceInstanceIdA(HDEVINFO devices, PSP_DEVINFO_DATA data, char *buffer, DWORD size,
                                 PDWORD required_size)
{
    device_record *device = record_device(devices, data);
    if (device == NULL)
        return FALSE;
    return give_bytes(std::string(device->instance_id.c_str(), device->instance_id.size() + 1), buffer, size,
                      required_size);
}

BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO devices, PSP_DEVINFO_DATA data, DWORD property, PDWORD type,
                                       PBYTE buffer, DWORD size, PDWORD required_size)
{
    device_record *device = record_device(devices, data);
    if (device == NULL)
        return FALSE;
    std::string value;
    DWORD value_type;
    if (property == SPDRP_HARDWAREID || property == SPDRP_COMPATIBLEIDS) {
        const std::vector<std::string> &ids =
            property == SPDRP_HARDWAREID ? device->hardware_ids : device->compatible_ids;
        // A device without such ids has no such value.
        if (ids.empty())
            return fail_with(ERROR_INVALID_DATA);
        for (const std::string &id : ids)
            value.append(id.c_str(), id.size() + 1);
        value += '\0';
        value_type = REG_MULTI_SZ;
    } else if (property == SPDRP_CONFIGFLAGS) {
        value.assign((const char *)&device->config_flags, 4);
        value_type = REG_DWORD;
    } else {
        return fail_with(ERROR_INVALID_DATA);
    }
    if (type != NULL)
        *type = value_type;
    return give_bytes(value, buffer, size, required_size);
}

BOOL SetupDiSetDeviceRegistryPropertyA(HDEVINFO devices, PSP_DEVINFO_DATA data, DWORD property,
                                       const BYTE *buffer, DWORD size)
{
    device_record *device = record_device(devices, data);
    if (device == NULL)
        return FALSE;
    if (property != SPDRP_CONFIGFLAGS)
        return fail_with(ERROR_INVALID_REG_PROPERTY);
    if (buffer == NULL || size != 4)
        return fail_with(ERROR_INVALID_DATA);
    if (!caller_is_administrator())
        return fail_with(ERROR_ACCESS_DENIED);
    DWORD flags;
    memcpy(&flags, buffer, 4);

    std::vector<list_line> lines;
    DWORD code = read_device_list(lines);
    if (code != 0)
        return fail_with(code);
    list_line *stored = find_device(lines, device->instance_id);
    if (stored == NULL)
        return fail_with(ERROR_NO_SUCH_DEVINST);
    stored->device.config_flags = flags;
    code = write_device_list(lines);
    if (code != 0)
        return fail_with(code);
    device->config_flags = flags;
    return TRUE;
}

CONFIGRET CM_Get_DevNode_Status(PULONG status, PULONG problem, DEVINST node, ULONG flags)
{
    if (status == NULL || problem == NULL)
        return CR_INVALID_POINTER;
    if (flags != 0)
        return CR_INVALID_FLAG;
    if (node == 0 || node > known_nodes.size())
        return CR_INVALID_DEVNODE;
    std::vector<list_line> lines;
    list_line *line = read_device_list(lines) == 0 ? find_device(lines, known_nodes[node - 1]) : NULL;
    if (line == NULL || !line->device.present)
        return CR_NO_SUCH_DEVNODE;
    // The list keeps no node state beyond presence.
    *status = 0;
    *problem = 0;
    return CR_SUCCESS;
}

BOOL UpdateDriverForPlugAndPlayDevicesA(HWND, const char *hardware_id, const char *inf_path, DWORD flags,
                                        PBOOL reboot_required)
{
    if (reboot_required != NULL)
        *reboot_required = FALSE;
    if (hardware_id == NULL || inf_path == NULL || flags != 0)
        return fail_with(ERROR_INVALID_PARAMETER);
    if (running_windows_version().wow64)
        return fail_with(ERROR_IN_WOW64);
    if (!caller_is_administrator())
        return fail_with(ERROR_ACCESS_DENIED);
    std::string bytes;
    DWORD code = read_whole_file(inf_path, bytes);
    if (code == 0)
        code = check_win4_inf(bytes);
    std::vector<list_line> lines;
    if (code == 0)
        code = read_device_list(lines);
    if (code != 0)
        return fail_with(code);

    std::vector<list_line *> matching;
    for (list_line &line : lines)
        if (line.is_device && line.device.present && lists_id(line.device, hardware_id))
            matching.push_back(&line);
    if (matching.empty())
        return fail_with(ERROR_NO_SUCH_DEVINST);
    // The driver comes from the store, as the platform's does: the INF goes there first.
    std::string installed;
    code = install_into_store(bytes, installed);
    if (code != 0)
        return fail_with(code);
    for (list_line *line : matching)
        line->device.bound_inf = installed;
    code = write_device_list(lines);
    return code == 0 ? TRUE : fail_with(code);
}

HKEY SetupDiOpenDevRegKey(HDEVINFO devices, PSP_DEVINFO_DATA data, DWORD scope, DWORD profile, DWORD key_type,
                          DWORD access)
{
    device_record *device = record_device(devices, data);
    if (device == NULL)
        return INVALID_HANDLE_VALUE;
    // The list keeps only the driver key, and only its INF.
    if (scope != DICS_FLAG_GLOBAL || profile != 0 || key_type != DIREG_DRV || access != KEY_QUERY_VALUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (device->bound_inf.empty()) {
        SetLastError(ERROR_KEY_DOES_NOT_EXIST);
        return INVALID_HANDLE_VALUE;
    }
    return new driver_key{driver_key_magic, device->bound_inf};
}

static driver_key *open_key(HKEY key)
{
    if (key == NULL || key == INVALID_HANDLE_VALUE || ((driver_key *)key)->magic != driver_key_magic)
        return NULL;
    return (driver_key *)key;
}

LONG RegQueryValueExA(HKEY key, const char *name, PDWORD reserved, PDWORD type, PBYTE data, PDWORD size)
{
    driver_key *opened = open_key(key);
    if (opened == NULL)
        return ERROR_INVALID_HANDLE;
    if (name == NULL || reserved != NULL || (data != NULL && size == NULL))
        return ERROR_INVALID_PARAMETER;
    if (!equal_ignoring_case(name, "InfPath"))
        return ERROR_FILE_NOT_FOUND;
    if (type != NULL)
        *type = REG_SZ;
    DWORD needed = (DWORD)opened->inf_name.size() + 1;
    if (data == NULL) {
        if (size != NULL)
            *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    memcpy(data, opened->inf_name.c_str(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    driver_key *opened = open_key(key);
    if (opened == NULL)
        return ERROR_INVALID_HANDLE;
    opened->magic = 0;
    delete opened;
    return ERROR_SUCCESS;
}

DWORD inf_in_use(const std::string &inf_name, bool &in_use)
{
    std::vector<list_line> lines;
    DWORD code = read_device_list(lines);
    in_use = false;
    for (const list_line &line : lines)
        if (line.is_device && equal_ignoring_case(line.device.bound_inf, inf_name))
            in_use = true;
    return code;
}
