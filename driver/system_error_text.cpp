// The system's own text for a failure code, as the driver's messages quote it.
#include "driver/driver.h"
#include "platform/kernel_api.h"

const char *system_error_text(unsigned long code)
{
    // Without IGNORE_INSERTS a system text with "%1" in it would read arguments that were never
    // passed.
    static char text[800];
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, (DWORD)code, 0, text, sizeof text,
                       NULL) == 0)
        text[0] = '\0';
    return text;
}
