// Which Windows the program runs on, as the system tells it truthfully, and whether a 32-bit
// program runs on 64-bit Windows.
#pragma once

struct windows_version {
    unsigned major, minor;
    // A 32-bit process on 64-bit Windows, which may not re-point devices to a driver.
    bool wow64;
};

// The running system's version. Never fails: where the system cannot tell, it is 0.0.
windows_version running_windows_version();
