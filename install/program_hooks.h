// What each program that links the engine supplies itself: the window, the command line, and
// every test program that links the engine's placement or the driver's device update.
#pragma once
#include "platform/native_window.h"

// Whether the user chose the optional library of that name. The window answers from its
// libraries page (ui/libraries_page.cpp), the command line from its --libraries option
// (cli/install_command.cpp), a test from its own table.
bool library_selected(const char *name);

// The main window's native handle, the parent of the system's dialogs while devices are updated.
// The window sets it once it is shown (ui/main.cpp); the command line has no window and leaves it
// 0 (cli/driver_command.cpp).
extern native_window main_window_handle;
