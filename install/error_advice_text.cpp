// What the copy page says after a failed step: the message, then advice for the situation.
#include <stdio.h>
#include <string.h>

#include "install/install.h"
#include "platform/is_admin.h"

static const char administrator_advice[] =
    "%s\n\nThe files or directories may have write permissions blocked or may be stored on a read-only disc or "
    "network drive.  Please try installing on a fresh copy of Arduino in your directory.\n";
static const char user_advice[] =
    "%s\n\nYou may need to run this installer with administrator access to install all files.  Please right "
    "click on this program and select \"Run as Administrator\"\n";
static const char running_arduino_advice[] =
    "\nPlease make sure you do not have a copy of Arduino running, as this can block writing to certain files.\n";
static const char anti_virus_advice[] =
    "\nAnti-virus software can sometimes falsely interfere with writing this type of file.  If you are running "
    "an anti-virus program, you may need to temporarily disable it.\n";

// Appends within what is left of the buffer, always terminated.
static void append(char *buffer, size_t size, const char *text)
{
    size_t length = strlen(buffer);
    snprintf(buffer + length, size - length, "%s", text);
}

const char *error_advice_text()
{
    static char advice[1024];
    snprintf(advice, sizeof advice, is_admin() ? administrator_advice : user_advice, error_text);
    append(advice, sizeof advice, running_arduino_advice);
    if (wrote_program_file)
        append(advice, sizeof advice, anti_virus_advice);
    return advice;
}
