// The driver tests' shared set-up: staged list, temporary directory and store.
#include <stdlib.h>
#include <optional>

#include "driver/driver.h"
#include "payload/payload.h"
#include "platform/kernel_api.h"
#include "platform/native_window.h"
#include "tests/support/driver_state.h"

// The test programs have no window: the driver's dialogs get no parent.
native_window main_window_handle;

void reset_staged_infs()
{
    for (int i = 0; i < staged_inf_count; i++) {
        free(staged_inf_path[i]);
        staged_inf_path[i] = NULL;
        staged_inf_installed[i] = 0;
    }
    staged_inf_count = 0;
}

void use_temp_dir(const std::string &folder)
{
#ifdef _WIN32
    SetEnvironmentVariableA("TMP", native_path(folder).c_str());
    SetEnvironmentVariableA("TEMP", native_path(folder).c_str());
#else
    setenv("TMPDIR", folder.c_str(), 1);
#endif
}

void use_setup_store(const std::string &folder)
{
#ifdef _WIN32
    (void)folder;
#else
    setenv("VANTORIX_SETUP_STORE", folder.c_str(), 1);
#endif
}

std::string temp_path_text()
{
    char text[1024];
    DWORD length = GetTempPathA(sizeof text, text);
    return length != 0 && length < sizeof text ? std::string(text, length) : std::string();
}

std::string native_path(std::string path)
{
#ifdef _WIN32
    for (char &c : path)
        if (c == '/')
            c = '\\';
#endif
    return path;
}

std::string payload_entry(const char *name)
{
    int index = payload_find(name);
    if (index < 0)
        return std::string();
    return std::string((const char *)payload_data[index], payload_size[index]);
}

#ifndef _WIN32
// Taken before any test changes it.
static const std::optional<std::string> first_tmpdir =
    getenv("TMPDIR") != NULL ? std::optional<std::string>(getenv("TMPDIR")) : std::nullopt;

void use_first_temp_dir()
{
    if (first_tmpdir)
        setenv("TMPDIR", first_tmpdir->c_str(), 1);
    else
        unsetenv("TMPDIR");
}
#endif
