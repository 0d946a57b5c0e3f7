// Whether FLTK draws a widget's label as the text it should show.
#pragma once

class Fl_Widget;

// Measures the label as FLTK draws labels, symbols and all, against text measured as plain
// characters: the two match only when every character of text is drawn as itself.
bool drawn_as_written(const Fl_Widget *widget, const char *text);
