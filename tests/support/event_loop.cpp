// The event loop run until a condition holds, with a deadline so that a test fails, not hangs.
#include <FL/Fl.H>
#include <chrono>

#include "tests/support/event_loop.h"

bool run_until(const std::function<bool()> &done)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Fl::wait(0.05);
    }
    return true;
}
