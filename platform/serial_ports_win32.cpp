// Windows serves the ports through the INF's driver, and lets every user open a COM port.
#include "platform/serial_ports.h"

bool system_includes_usb_serial()
{
    return false;
}

bool may_open_serial_ports(std::string &, std::string &)
{
    return true;
}
