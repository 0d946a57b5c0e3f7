// On Windows the Arduino software is started from its Start menu entry, as before the add-on.
#include "platform/arduino_start.h"

std::string arduino_start_text(const char *)
{
    return "";
}
