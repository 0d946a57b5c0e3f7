// Our layer's error texts: one for each code that the layer's calls set.
#include <string.h>

#include "platform/security_api.h"
#include "platform/setup_layer_posix.h"

namespace {

struct message {
    DWORD code;
    const char *text;
};

const message messages[] = {
    {0, "The operation succeeded."},
    {ERROR_FILE_NOT_FOUND, "The file does not exist."},
    {ERROR_PATH_NOT_FOUND, "The path does not lead to an existing folder."},
    {ERROR_ACCESS_DENIED, "Access denied: this needs administrator rights, or the file is not open to this user."},
    {ERROR_INVALID_HANDLE, "The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory."},
    {ERROR_INVALID_DATA, "The value is missing or has the wrong form."},
    {ERROR_READ_FAULT, "The file could not be read or written."},
    {ERROR_INVALID_PARAMETER, "A parameter is not valid."},
    {ERROR_INSUFFICIENT_BUFFER, "The buffer is too small for the data."},
    {ERROR_NO_MORE_ITEMS, "There are no more items."},
    {ERROR_MR_MID_NOT_FOUND, "There is no text for this message number."},
    {ERROR_NO_TOKEN, "The thread has no access token of its own."},
    {ERROR_UNKNOWN_REVISION, "The revision is not known."},
    {ERROR_NO_IMPERSONATION_TOKEN, "The token is not an impersonation token."},
    {ERROR_INVALID_ACL, "The access control list is damaged."},
    {ERROR_INVALID_SID, "The security identifier is not valid."},
    {ERROR_INVALID_SECURITY_DESCR, "The security descriptor is not valid."},
    {ERROR_ALLOTTED_SPACE_EXCEEDED, "The access control list has no room for another entry."},
    {ERROR_INVALID_USER_BUFFER, "The record's size field does not match the record."},
    {ERROR_EXPECTED_SECTION_NAME, "The INF file has content before its first section."},
    {ERROR_BAD_SECTION_NAME_LINE, "A section name in the INF file lacks its closing bracket."},
    {ERROR_WRONG_INF_STYLE, "The file is not an INF of the style asked for: its [Version] signature is missing or unknown."},
    {ERROR_SECTION_NOT_FOUND, "The INF file has no such section."},
    {ERROR_LINE_NOT_FOUND, "The INF section has no such line."},
    {ERROR_INVALID_REG_PROPERTY, "That device property cannot be stored."},
    {ERROR_NO_SUCH_DEVINST, "No device matches."},
    {ERROR_KEY_DOES_NOT_EXIST, "The device has no such key."},
    {ERROR_IN_WOW64, "A 32-bit program on 64-bit Windows may not do this."},
    {ERROR_INF_IN_USE_BY_DEVICES, "A device's driver still comes from this INF."},
};

}

DWORD FormatMessageA(DWORD flags, const void *, DWORD code, DWORD, char *buffer, DWORD size, va_list *)
{
    if ((flags & ~FORMAT_MESSAGE_IGNORE_INSERTS) != FORMAT_MESSAGE_FROM_SYSTEM || buffer == NULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (const message &entry : messages) {
        if (entry.code != code)
            continue;
        // The platform's texts end with a line break; messages built from ours read the same.
        size_t length = strlen(entry.text) + 2;
        if (length + 1 > size) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        memcpy(buffer, entry.text, length - 2);
        memcpy(buffer + length - 2, "\r\n", 3);
        return (DWORD)length;
    }
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
}
