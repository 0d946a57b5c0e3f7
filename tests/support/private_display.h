// A private X display for GUI tests: Xvfb on a free display number, gone when the test ends.
#pragma once

// Starts Xvfb, waits until it is ready and points DISPLAY at it. Returns 0, or -1 with a
// message on stderr when no server could be started.
int start_private_display();
