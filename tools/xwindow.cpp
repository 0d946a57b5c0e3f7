// vantorix_xwindow: what GUI tests and ./run need of an X window: a PNG of it, or a polite close.
//   vantorix_xwindow shot <window id> <file.png>   saves what the window shows
//   vantorix_xwindow close <window id>             asks it to close, as the title bar's button does
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

#include "tools/png_file.h"

static int mask_shift(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        shift++;
    }
    return shift;
}

static unsigned char channel(unsigned long pixel, unsigned long mask)
{
    unsigned long value = (pixel & mask) >> mask_shift(mask);
    unsigned long top = mask >> mask_shift(mask);
    return (unsigned char)(top == 0 ? 0 : value * 255 / top);
}

static int shot(Display *display, Window window, const char *path)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return 1;
    XImage *image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == NULL) {
        fprintf(stderr, "cannot read window 0x%lx\n", window);
        return 1;
    }
    std::vector<unsigned char> rgb((size_t)image->width * image->height * 3);
    for (int y = 0; y < image->height; y++)
        for (int x = 0; x < image->width; x++) {
            unsigned long pixel = XGetPixel(image, x, y);
            unsigned char *out = &rgb[((size_t)y * image->width + x) * 3];
            out[0] = channel(pixel, image->red_mask);
            out[1] = channel(pixel, image->green_mask);
            out[2] = channel(pixel, image->blue_mask);
        }
    int status = write_rgb_png(path, image->width, image->height, rgb.data()) == 0 ? 0 : 1;
    XDestroyImage(image);
    return status;
}

static int close_window(Display *display, Window window)
{
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

int main(int argc, char **argv)
{
    bool is_shot = argc == 4 && strcmp(argv[1], "shot") == 0;
    bool is_close = argc == 3 && strcmp(argv[1], "close") == 0;
    if (!is_shot && !is_close) {
        fprintf(stderr, "usage: vantorix_xwindow shot <window id> <file.png> | close <window id>\n");
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    Window window = strtoul(argv[2], NULL, 0);
    int status = is_shot ? shot(display, window, argv[3]) : close_window(display, window);
    XCloseDisplay(display);
    return status;
}
