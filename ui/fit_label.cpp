// A wrapped label made small enough to show whole in its box.
#include <string.h>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>

#include "ui/ui.h"

// The smallest size at which the longest advice still reads on the screen: FLTK draws 7 legibly.
static const int smallest_size = 7;

// The bytes of the character at text; "@@", which the label draws as one "@", counts as one.
static int character_bytes(const char *text)
{
    if (text[0] == '@' && text[1] == '@')
        return 2;
    int bytes = fl_utf8len1(text[0]);
    return bytes > 0 ? bytes : 1;
}

// Copies text into out with a line break inside every word wider than width in the current
// font: FLTK wraps only at spaces, and a long path would run out of the box.
static void break_long_words(char *out, int size, const char *text, int width)
{
    int length = 0;
    const char *word = text;
    for (const char *at = text; *at != '\0' && length < size - 3;) {
        if (*at == ' ' || *at == '\n')
            word = at + 1;
        int bytes = character_bytes(at);
        if (at > word && fl_width(word, (int)(at - word) + bytes) > width) {
            out[length++] = '\n';
            word = at;
        }
        for (int i = 0; i < bytes && *at != '\0' && length < size - 1; i++)
            out[length++] = *at++;
    }
    out[length] = '\0';
}

bool fit_label(Fl_Widget *widget, const char *text, char *out, int size, int largest)
{
    // As FLTK draws a label aligned left or right: 3 pixels kept free on each side.
    int width = widget->w() - 6;
    for (int label_size = largest; label_size >= smallest_size; label_size--) {
        fl_font(widget->labelfont(), label_size);
        break_long_words(out, size, text, width);
        int w = width, h = 0;
        fl_measure(out, w, h);
        // The last line's descenders reach a pixel below what fl_measure counts.
        if (h < widget->h() || label_size == smallest_size) {
            widget->labelsize(label_size);
            widget->label(out);
            return h < widget->h();
        }
    }
    return false;
}
