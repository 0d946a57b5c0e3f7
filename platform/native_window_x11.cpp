// On X11 a window's handle is its X window id.
#include <stdint.h>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "platform/native_window.h"

native_window native_window_handle(Fl_Window *window)
{
    return (native_window)(uintptr_t)fl_xid(window);
}
