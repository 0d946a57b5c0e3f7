// The USB serial driver: staging and checking the payload's INF, installing it, the driver page.
#pragma once

// Timeout callback that the wizard schedules each time the user arrives at the driver page.
void driver_check(void *data);
