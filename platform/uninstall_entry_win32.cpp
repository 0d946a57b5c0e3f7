// The Uninstall key of the registry, and the uninstall program's run from a temporary copy.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <windows.h>
#include <shlobj.h>

#include "platform/file_system.h"
#include "platform/uninstall_entry.h"

static const char uninstall_list[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// One entry for both builds: the 32-bit program would otherwise write the 32-bit view.
static const REGSAM list_view = KEY_WOW64_64KEY;

bool has_uninstall_list()
{
    return true;
}

bool writes_machine_list()
{
    HKEY list;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, uninstall_list, 0, KEY_CREATE_SUB_KEY | list_view, &list) != ERROR_SUCCESS)
        return false;
    RegCloseKey(list);
    return true;
}

int program_files_folder(char folder[PATH_SIZE])
{
    char found[MAX_PATH];
    // Both builds share one entry, so they share the folder of its program: the 32-bit one, which
    // a 32-bit program is given in any case. 32-bit Windows XP knows only its one folder.
    errno = ENOENT;
    if (SHGetFolderPathA(NULL, CSIDL_PROGRAM_FILESX86, NULL, SHGFP_TYPE_CURRENT, found) != S_OK &&
        SHGetFolderPathA(NULL, CSIDL_PROGRAM_FILES, NULL, SHGFP_TYPE_CURRENT, found) != S_OK)
        return -1;
    std::string path = found;
    for (char &c : path)
        if (c == '\\')
            c = '/';
    if (path.empty() || path.size() + 1 >= PATH_SIZE)
        return -1;
    snprintf(folder, PATH_SIZE, "%s%s", path.c_str(), path.back() == '/' ? "" : "/");
    return 0;
}

static int registry_failure(LONG error)
{
    errno = error == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return -1;
}

// A path of the engine's as Windows shows it: "\\" separators, no closing one but at a root.
static std::string windows_path(const char *path)
{
    std::string shown = path;
    for (char &c : shown)
        if (c == '/')
            c = '\\';
    while (shown.size() > 3 && shown.back() == '\\')
        shown.pop_back();
    return shown;
}

static LONG set_text(HKEY key, const char *name, const std::string &value)
{
    return RegSetValueExA(key, name, 0, REG_SZ, (const BYTE *)value.c_str(), (DWORD)value.size() + 1);
}

static LONG set_number(HKEY key, const char *name, DWORD value)
{
    return RegSetValueExA(key, name, 0, REG_DWORD, (const BYTE *)&value, sizeof value);
}

static std::string entry_path(const char *key)
{
    return std::string(uninstall_list) + "\\" + key;
}

// Opens the entry of key in the list of root, made when missing.
static LONG create_entry(HKEY root, const char *key, HKEY *entry)
{
    return RegCreateKeyExA(root, entry_path(key).c_str(), 0, NULL, 0, KEY_SET_VALUE | list_view, NULL, entry, NULL);
}

// Removes the entry of key from the list of root, in the list's view where Windows has views;
// 32-bit Windows XP has neither them nor the call that takes one.
static LONG delete_entry(HKEY root, const char *key)
{
    typedef LONG(WINAPI * delete_in_view)(HKEY, LPCSTR, REGSAM, DWORD);
    delete_in_view call =
        (delete_in_view)(void (*)(void))GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA");
    std::string path = entry_path(key);
    return call != NULL ? call(root, path.c_str(), list_view, 0) : RegDeleteKeyA(root, path.c_str());
}

int write_uninstall_entry(const char *key, const char *arduino_dir, const char *program, unsigned long size_kb,
                          bool machine)
{
    HKEY entry;
    LONG error = create_entry(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, key, &entry);
    // The user's entry of an earlier run without those rights gives way to the machine's.
    if (error == ERROR_SUCCESS && machine)
        delete_entry(HKEY_CURRENT_USER, key);
    if (error != ERROR_SUCCESS)
        return registry_failure(error);
    std::string folder = windows_path(arduino_dir), command = "\"" + windows_path(program) + "\"";
    // The folder goes to the program in the engine's form, which no "\\" before a quote can spoil.
    std::string argument = std::string(" \"") + arduino_dir + "\"";
    const LONG results[] = {
        set_text(entry, "DisplayName", "Vantorix 0.97 (" + folder + ")"),
        set_text(entry, "DisplayVersion", "0.97"),
        set_text(entry, "Publisher", "Vantorix"),
        set_text(entry, "InstallLocation", folder),
        set_text(entry, "DisplayIcon", windows_path(program)),
        set_text(entry, "UninstallString", command + argument),
        set_text(entry, "QuietUninstallString", command + " --quiet" + argument),
        set_number(entry, "EstimatedSize", (DWORD)size_kb),
        set_number(entry, "NoModify", 1),
        set_number(entry, "NoRepair", 1),
    };
    RegCloseKey(entry);
    for (LONG result : results)
        if (result != ERROR_SUCCESS)
            return registry_failure(result);
    return 0;
}

int delete_uninstall_entry(const char *key)
{
    int failed = 0;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        LONG error = delete_entry(root, key);
        if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND)
            failed = registry_failure(error);
    }
    return failed;
}

// The one argument as the C runtime of the program started will read it back.
static std::string quoted(const char *argument)
{
    std::string text = "\"";
    size_t backslashes = 0;
    for (const char *c = argument; *c != '\0'; c++) {
        if (*c == '\\') {
            backslashes++;
            continue;
        }
        text.append(*c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        text += *c;
    }
    text.append(2 * backslashes, '\\');
    return text + "\"";
}

// Set in the copy: the program that started it, and the pipe that takes the exit status back.
static HANDLE starter_process, status_pipe;
static const char copy_option[] = "--copy-of";

// A copy of this program's file in the temporary folder under a name of its own. Returns 0, or -1.
static int make_temporary_copy(char copy[MAX_PATH])
{
    char self[MAX_PATH], folder[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, self, sizeof self);
    if (length == 0 || length >= sizeof self || GetTempPathA(sizeof folder, folder) == 0)
        return -1;
    for (int attempt = 0; attempt < 10; attempt++) {
        unsigned int random;
        if (random_bytes(&random, sizeof random) != 0)
            return -1;
        if (snprintf(copy, MAX_PATH, "%svantorix-uninstall-%08x.exe", folder, random) >= MAX_PATH)
            return -1;
        if (CopyFileA(self, copy, TRUE))
            return 0;
        if (GetLastError() != ERROR_FILE_EXISTS)
            return -1;
    }
    return -1;
}

int run_from_temporary_copy(int *argc, char ***argv)
{
    char **arguments = *argv;
    if (*argc >= 4 && strcmp(arguments[1], copy_option) == 0) {
        starter_process = (HANDLE)(intptr_t)strtoull(arguments[2], NULL, 10);
        status_pipe = (HANDLE)(intptr_t)strtoull(arguments[3], NULL, 10);
        arguments[3] = arguments[0];
        *argc -= 3;
        *argv = arguments + 3;
        return -1;
    }
    char copy[MAX_PATH];
    if (make_temporary_copy(copy) != 0)
        return -1;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    // The copy inherits this handle and holds it to its end: then the system removes the file.
    HANDLE removal = CreateFileA(copy, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherited, OPEN_EXISTING,
                                 FILE_FLAG_DELETE_ON_CLOSE, NULL);
    HANDLE self = NULL, read_end = NULL, write_end = NULL;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0);
    CreatePipe(&read_end, &write_end, &inherited, 0);
    if (removal == INVALID_HANDLE_VALUE || self == NULL || read_end == NULL) {
        if (removal != INVALID_HANDLE_VALUE)
            CloseHandle(removal);
        DeleteFileA(copy);
        return -1;
    }
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    std::string command = quoted(copy) + " " + copy_option + " " + std::to_string((uintptr_t)self) + " " +
                          std::to_string((uintptr_t)write_end);
    for (int i = 1; i < *argc; i++)
        command += " " + quoted(arguments[i]);
    // The quiet form's lines go where this program's go.
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE standard : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        SetHandleInformation(standard, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION started;
    std::string line = command;
    BOOL ran = CreateProcessA(copy, &line[0], NULL, NULL, TRUE, 0, NULL, NULL, &startup, &started);
    CloseHandle(write_end);
    CloseHandle(removal);
    CloseHandle(self);
    if (!ran) {
        CloseHandle(read_end);
        DeleteFileA(copy);
        return -1;
    }
    CloseHandle(started.hThread);
    // The copy hands its status back before it waits for this program's end; one that ended
    // without doing so has its exit status.
    DWORD status = 0, got = 0;
    if (!ReadFile(read_end, &status, sizeof status, &got, NULL) || got != sizeof status) {
        WaitForSingleObject(started.hProcess, INFINITE);
        GetExitCodeProcess(started.hProcess, &status);
    }
    CloseHandle(read_end);
    CloseHandle(started.hProcess);
    return (int)status;
}

void release_starter(int status)
{
    if (status_pipe == NULL)
        return;
    DWORD value = (DWORD)status, written;
    WriteFile(status_pipe, &value, sizeof value, &written, NULL);
    CloseHandle(status_pipe);
    WaitForSingleObject(starter_process, 30000);
    CloseHandle(starter_process);
}
