// The message of a failed replace_file_contents: one table of words for each kind of file.
#include "install/install.h"
#include "install/safe_write.h"

const replace_messages payload_file_messages = {
    "Unable to write file \"%s%s\".", "Error while writing to file \"%s%s\".",
    "Error after writing to file \"%s%s\".", "Error closing file \"%s%s\"."};

int report_replace_failure(int step, int cause, const replace_messages &messages, const char *first,
                           const char *second)
{
    switch (step) {
    case REPLACE_WRITE_FAILED:
        set_system_error(cause, messages.write, first, second);
        break;
    case REPLACE_FLUSH_FAILED:
        set_system_error(cause, messages.flush, first, second);
        break;
    case REPLACE_CLOSE_FAILED:
        set_system_error(cause, messages.close, first, second);
        break;
    default:
        // Also when the file's place could not be taken: a directory, or a file the system keeps.
        set_system_error(cause, messages.open, first, second);
        break;
    }
    return -1;
}

int report_unreadable(int cause, const char *first, const char *second)
{
    set_system_error(cause, "Unable to read \"%s%s\".", first, second);
    return -1;
}
