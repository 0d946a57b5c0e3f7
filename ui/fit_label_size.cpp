// A wrapped label made small enough to show whole in its box.
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include "ui/ui.h"

// FLTK's smallest size that is still read comfortably on a screen of the installer's time.
static const int smallest_size = 8;

void fit_label_size(Fl_Widget *widget, int largest)
{
    // As FLTK draws a label aligned left or right: 3 pixels kept free on each side.
    int width = widget->w() - 6;
    for (int size = largest; size >= smallest_size; size--) {
        widget->labelsize(size);
        fl_font(widget->labelfont(), size);
        int w = width, h = 0;
        fl_measure(widget->label(), w, h);
        if (h <= widget->h() && w <= width)
            return;
    }
}
