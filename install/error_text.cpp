// The last failure's message, for the page that shows it.
#include <stdarg.h>
#include <stdio.h>

#include "install/install.h"

char error_text[512];

void set_error(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(error_text, sizeof error_text, format, arguments);
    va_end(arguments);
}
