// The platform's handle of a shown window: the parent that the driver calls give their dialogs.
#pragma once

class Fl_Window;

typedef void *native_window;

// The handle of a shown window, or 0 when it has no native window yet.
native_window native_window_handle(Fl_Window *window);
