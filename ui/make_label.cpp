// Labels sized to their text at creation.
#include <math.h>
#include <FL/Fl_Box.H>
#include <FL/fl_draw.H>

#include "ui/ui.h"

// Measures the text in the font that fl_font selects, so that call comes first, then builds a
// borderless box around it.
Fl_Box *make_label(int x, int y, Fl_Font font, int size, int centred, const char *text)
{
    fl_font(font, size);
    float width = (float)fl_width(text);
    // Centred on x 100, a width of 50.4 starts at 74 and makes w 52.
    if (centred == 1)
        x -= (int)ceilf(width * 0.5f);
    int w = (int)ceilf(width) + 1;
    int h = fl_height() + fl_descent();
    Fl_Box *box = new Fl_Box(x, y, w, h, text);
    box->box(FL_NO_BOX);
    if (centred == 0)
        box->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    box->labelsize(size);
    box->labelfont(font);
    return box;
}
