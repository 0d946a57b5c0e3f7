// What the copy page says after a failed step, or after a refusal before the first write: the
// message, then advice for the situation.
#include <stdio.h>
#include <string.h>

#include "install/install.h"
#include "install/safe_write.h"
#include "platform/is_admin.h"
#include "platform/rights_advice.h"

static const char administrator_advice[] =
    "%s\n\nThe files or directories may have write permissions blocked or may be stored on a read-only disc or "
    "network drive.  Please try installing on a fresh copy of Arduino in your directory.\n";
static const char running_arduino_advice[] =
    "\nPlease make sure you do not have a copy of Arduino running, as this can block writing to certain files.\n";
static const char anti_virus_advice[] =
    "\nAnti-virus software can sometimes falsely interfere with writing this type of file.  If you are running "
    "an anti-virus program, you may need to temporarily disable it.\n";

static const char no_room_advice[] =
    "\n\nFree at least %llu kB on this disk, or choose an Arduino folder on another disk.\n";
static const char another_run_advice[] = "\n\nLet the other install finish first.\n";
static const char held_file_advice[] = "\n\nClose the Arduino software first.\n";
static const char try_again_advice[] =
    "\nNothing was written.  Click \"Install\" to try again, or \"Back\" to choose another folder.\n";

// Appends within what is left of the buffer, always terminated.
static void append(char *buffer, size_t size, const char *text)
{
    size_t length = strlen(buffer);
    snprintf(buffer + length, size - length, "%s", text);
}

// The advice for a write the system refused, as after a failed step, into advice.
static void write_refused_advice(char *advice, size_t size, const char *message)
{
    snprintf(advice, size, is_admin() ? administrator_advice : user_rights_advice, message);
    append(advice, size, running_arduino_advice);
    if (wrote_program_file)
        append(advice, size, anti_virus_advice);
}

// A link the run does not follow is no write the system refused: what to do is about the link.
static void link_advice(char *advice, size_t size, const char *message)
{
    snprintf(advice, size, "%s\n\n%s\n", message, link_refusal_advice());
}

const char *error_advice_text()
{
    // Room for the longest message and every paragraph, whatever the system's own paragraph.
    static char advice[2048];
    if (refusal_kind == REFUSED_LINK)
        link_advice(advice, sizeof advice, error_text);
    else
        write_refused_advice(advice, sizeof advice, error_text);
    return advice;
}

const char *refusal_advice_text()
{
    static char advice[2048];
    char message[sizeof error_text + 256];
    snprintf(message, sizeof message, "%s", error_text);
    if (error_cause != 0)
        snprintf(message + strlen(message), sizeof message - strlen(message), "\n%s", strerror(error_cause));
    if (refusal_kind == REFUSED_OTHER) {
        write_refused_advice(advice, sizeof advice, message);
    } else if (refusal_kind == REFUSED_LINK) {
        link_advice(advice, sizeof advice, message);
    } else {
        snprintf(advice, sizeof advice, "%s", message);
        size_t length = strlen(advice);
        if (refusal_kind == REFUSED_NO_ROOM)
            snprintf(advice + length, sizeof advice - length, no_room_advice, refusal_missing_kb);
        else
            append(advice, sizeof advice, refusal_kind == REFUSED_HELD_FILE ? held_file_advice : another_run_advice);
    }
    append(advice, sizeof advice, try_again_advice);
    return advice;
}
