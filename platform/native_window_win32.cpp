// On Windows a window's handle is its HWND.
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "platform/native_window.h"

native_window native_window_handle(Fl_Window *window)
{
    return (native_window)fl_xid(window);
}
