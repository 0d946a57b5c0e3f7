// Labels measured as FLTK draws them.
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include "tests/support/drawn_label.h"

bool drawn_as_written(const Fl_Widget *widget, const char *text)
{
    if (widget->label() == nullptr)
        return false;
    fl_font(widget->labelfont(), widget->labelsize());
    int drawn_width = 0, drawn_height = 0, plain_width = 0, plain_height = 0;
    fl_measure(widget->label(), drawn_width, drawn_height, 1);
    fl_measure(text, plain_width, plain_height, 0);
    return drawn_width == plain_width && drawn_height == plain_height;
}

bool shown_whole(const Fl_Widget *widget)
{
    fl_font(widget->labelfont(), widget->labelsize());
    int width = widget->w() - 6, w = width, h = 0;
    fl_measure(widget->label(), w, h);
    return w <= width && h <= widget->h();
}
