// Whether FLTK draws a widget's label as the text it should show, and whole inside its box.
#pragma once

class Fl_Widget;

// Measures the label as FLTK draws labels, symbols and all, against text measured as plain
// characters: the two match only when every character of text is drawn as itself.
bool drawn_as_written(const Fl_Widget *widget, const char *text);

// Whether the wrapped label fits its box whole, as FLTK draws a label aligned left: 3 pixels kept
// free on each side.
bool shown_whole(const Fl_Widget *widget);
