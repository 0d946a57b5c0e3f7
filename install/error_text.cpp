// The last failure's message, for the page that shows it.
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>

#include "install/install.h"
#include "install/safe_write.h"

char error_text[512];
int error_cause;
int refusal_kind;
unsigned long long refusal_missing_kb;

static void format_error(const char *format, va_list arguments)
{
    // No argument may point into error_text: vsnprintf is undefined when source and destination
    // overlap.
    vsnprintf(error_text, sizeof error_text, format, arguments);
}

void set_error(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    format_error(format, arguments);
    va_end(arguments);
    // Otherwise an earlier failure's errno would stay beside this message.
    error_cause = 0;
}

void set_system_error(int cause, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    format_error(format, arguments);
    va_end(arguments);
    error_cause = cause;
    if (cause == ELOOP)
        describe_link_refusal();
}
