// vantorix_xwindow: what GUI tests and ./run need of an X window.
//   shot <window id> <file.png>          saves what the window shows
//   shows <window id> <x> <y> <file.png> exit 0 when the window shows that picture at x, y
//   ink <window id> <x> <y> <w> <h>      exit 0 when that area holds dark pixels (text)
//   close <window id>                    asks it to close, as the title bar's button does
//   find <title> <seconds>               prints the id of a mapped window of that exact title
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <string>
#include <vector>

#include "tools/png_file.h"

// Runs one command on an X window and answers through the exit status: 0 for done or yes, 1 for no
// or failure, 2 for wrong usage. main opens the display and run picks the command by name and
// exact argument count. The picture commands first copy the window into an rgb_picture, three
// bytes a pixel without row padding, which is then saved, compared with a PNG read into the same
// form, or searched for dark pixels. find instead walks the window tree again and again until the
// title turns up or the time is over.
struct rgb_picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // x and y must lie inside the picture, as nothing is checked here. With width 10, pixel (2, 1)
    // begins at byte (10 + 2) * 3 = 36.
    const unsigned char *at(int x, int y) const { return &rgb[((size_t)y * width + x) * 3]; }
};

// Counts the zero bits below the mask's lowest set bit: 0xff0000 gives 16. An empty mask gives 0
// instead of looping forever.
static int mask_shift(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        shift++;
    }
    return shift;
}

// Stretches a channel of any width to 0..255. For the mask 0xf800 the top is 31, so 31 becomes 255
// and 16 becomes 131. An empty mask would divide by zero, hence the 0.
static unsigned char channel(unsigned long pixel, unsigned long mask)
{
    unsigned long value = (pixel & mask) >> mask_shift(mask);
    unsigned long top = mask >> mask_shift(mask);
    return (unsigned char)(top == 0 ? 0 : value * 255 / top);
}

static bool read_window(Display *display, Window window, rgb_picture &picture)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    XImage *image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == NULL) {
        fprintf(stderr, "cannot read window 0x%lx\n", window);
        return false;
    }
    picture.width = image->width;
    picture.height = image->height;
    picture.rgb.resize((size_t)image->width * image->height * 3);
    for (int y = 0; y < image->height; y++)
        for (int x = 0; x < image->width; x++) {
            unsigned long pixel = XGetPixel(image, x, y);
            unsigned char *out = &picture.rgb[((size_t)y * image->width + x) * 3];
            // The masks come from the image, so the byte order and depth of the display need no
            // cases of their own.
            out[0] = channel(pixel, image->red_mask);
            out[1] = channel(pixel, image->green_mask);
            out[2] = channel(pixel, image->blue_mask);
        }
    XDestroyImage(image);
    return true;
}

static bool read_png(const char *path, rgb_picture &picture)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        fprintf(stderr, "%s: %s\n", path, image.message);
        return false;
    }
    // Set after the header is read and before the size is taken: libpng converts to this format,
    // and PNG_IMAGE_SIZE depends on it. The row stride of 0 passed below means packed rows, as
    // at() expects.
    image.format = PNG_FORMAT_RGB;
    picture.width = (int)image.width;
    picture.height = (int)image.height;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, NULL, picture.rgb.data(), 0, NULL)) {
        fprintf(stderr, "%s: %s\n", path, image.message);
        return false;
    }
    return true;
}

// A boxed picture may sit a pixel or two off and lose its edge to the frame: compare the
// inside, at the offsets nearby.
static bool shows_picture(const rgb_picture &window, int x, int y, const rgb_picture &picture)
{
    // Three pixels are left out on each side, so a 20 by 10 picture is compared on 14 by 4. A
    // picture has to be larger than 6 both ways to have an inside.
    const int margin = 3;
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++) {
            bool same = true;
            for (int py = margin; same && py < picture.height - margin; py++)
                for (int px = margin; same && px < picture.width - margin; px++) {
                    int wx = x + dx + px, wy = y + dy + py;
                    // The bounds come before memcmp so that at() is not asked for a pixel outside
                    // the window. An offset that pushes the inside over an edge fails; the colours
                    // must match exactly.
                    same = wx >= 0 && wy >= 0 && wx < window.width && wy < window.height &&
                           memcmp(window.at(wx, wy), picture.at(px, py), 3) == 0;
                }
            if (same)
                return true;
        }
    return false;
}

static bool has_ink(const rgb_picture &window, int x, int y, int w, int h)
{
    // The area is cut at the right and bottom edges of the window; x and y themselves must not be
    // negative.
    for (int py = y; py < y + h && py < window.height; py++)
        for (int px = x; px < x + w && px < window.width; px++) {
            const unsigned char *pixel = window.at(px, py);
            // Dark means an average below 96 over the three channels: 95, 96, 96 sums to 287 and
            // counts, 96 three times does not. A pure red of 255 counts too.
            if (pixel[0] + pixel[1] + pixel[2] < 3 * 96)
                return true;
        }
    return false;
}

static int close_window(Display *display, Window window)
{
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The window manager protocol for closing: the program gets a message it can answer in its own
    // way, for instance by asking to save, rather than losing its window.
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // Waits until the server has handled the request. The 0 says that it was sent, not that the
    // window has closed.
    XSync(display, False);
    return 0;
}

// Windows come and go while the tree is walked (Wine makes short-lived ones at start): a
// request about one that is gone fails, and the walk goes on.
static int ignore_x_error(Display *, XErrorEvent *)
{
    return 0;
}

static std::string window_title(Display *display, Window window)
{
    std::string title;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *value = NULL;
    Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
    // The length is in units of four bytes, so up to 4096 bytes of title are read. A property of
    // another type yields no bytes, and the older name below is tried.
    if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8_string, &type, &format,
                           &count, &after, &value) == Success && value != NULL && format == 8)
        title.assign((const char *)value, count);
    // Freed apart from the test above, since a value can come back even when its format is not the
    // wanted one.
    if (value != NULL)
        XFree(value);
    char *name = NULL;
    if (title.empty() && XFetchName(display, window, &name) && name != NULL)
        title = name;
    if (name != NULL)
        XFree(name);
    return title;
}

static Window find_mapped(Display *display, Window window, const char *title)
{
    XWindowAttributes attributes;
    // IsViewable also requires the ancestors to be mapped. The title is asked for only then, which
    // spares requests for hidden windows.
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        window_title(display, window) == title)
        return window;
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    Window found = None;
    // Goes depth first and stops at the first match, so a window is found before its own children.
    // When the query fails, children stays NULL and the branch is skipped.
    if (XQueryTree(display, window, &root, &parent, &children, &count))
        for (unsigned int i = 0; found == None && i < count; i++)
            found = find_mapped(display, children[i], title);
    if (children != NULL)
        XFree(children);
    return found;
}

static int find_window(Display *display, const char *title, double seconds)
{
    // Only find sets this; the other commands keep Xlib's default handler, which ends the program
    // on an error.
    XSetErrorHandler(ignore_x_error);
    struct timespec pause = {0, 100 * 1000 * 1000};
    // Counts the pauses alone, not the time the walks take, so the real wait can be longer. With 0
    // seconds the tree is still searched once.
    for (double waited = 0; waited <= seconds; waited += 0.1) {
        Window found = find_mapped(display, DefaultRootWindow(display), title);
        if (found != None) {
            printf("%lu\n", found);
            return 0;
        }
        nanosleep(&pause, NULL);
    }
    fprintf(stderr, "no window \"%s\" appeared in %g s\n", title, seconds);
    return 1;
}

static int run(Display *display, int argc, char **argv)
{
    const char *command = argv[1];
    // Tested before the others because its second argument is a title, not a window id.
    if (strcmp(command, "find") == 0 && argc == 4)
        return find_window(display, argv[2], atof(argv[3]));
    // Base 0 takes both the decimal id that find prints and a hexadecimal one with 0x.
    Window window = strtoul(argv[2], NULL, 0);
    if (strcmp(command, "close") == 0 && argc == 3)
        return close_window(display, window);
    rgb_picture shown;
    // The conditional applies to the whole && expression: 0 only when the window was read and the
    // file written.
    if (strcmp(command, "shot") == 0 && argc == 4)
        return read_window(display, window, shown) && write_rgb_png(argv[3], shown.width, shown.height,
                                                                     shown.rgb.data()) == 0 ? 0 : 1;
    if (strcmp(command, "shows") == 0 && argc == 6) {
        rgb_picture picture;
        return read_window(display, window, shown) && read_png(argv[5], picture) &&
                       shows_picture(shown, atoi(argv[3]), atoi(argv[4]), picture) ? 0 : 1;
    }
    if (strcmp(command, "ink") == 0 && argc == 7)
        return read_window(display, window, shown) &&
                       has_ink(shown, atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6])) ? 0 : 1;
    fprintf(stderr, "usage: vantorix_xwindow shot|shows|ink|close <window id> ... | find <title> <seconds>\n");
    return 2;
}

int main(int argc, char **argv)
{
    // run reads argv[1] and argv[2] without checking, so both must be there.
    if (argc < 3) {
        fprintf(stderr, "usage: vantorix_xwindow shot|shows|ink|close <window id> ... | find <title> <seconds>\n");
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    int status = run(display, argc, argv);
    XCloseDisplay(display);
    return status;
}
