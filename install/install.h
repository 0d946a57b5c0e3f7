// Writing the add-on into the chosen Arduino folder, and the one error message of the last failure.
#pragma once

// The most recent error message, empty at start; the latest failure's message wins.
extern char error_text[512];

// Formats into error_text, cut at 511 characters. The format is always the caller's own text:
// anything from outside goes in through "%s".
void set_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
