// Waiting in the toolkit's event loop, for tests of the real window.
#pragma once
#include <functional>

// Runs the event loop until done, for at most half a minute; false when it never was.
bool run_until(const std::function<bool()> &done);
