// The boards' USB serial ports where the system serves them with a driver of its own.
#pragma once
#include <string>

// True when the system serves the boards' USB serial ports itself and needs no INF: Linux, with
// its cdc_acm, unless VANTORIX_SETUP_STORE names a store that stands in for Windows' (tests).
bool system_includes_usb_serial();

// Whether this user may open the boards' serial ports (/dev/ttyACM*; tests name another folder
// than /dev in VANTORIX_SERIAL_DEVICES). True, or false with the group that owns them ("dialout"
// while no board is plugged in) and the user's name.
bool may_open_serial_ports(std::string &group, std::string &user);
