// A sketch's program: the core's set-up, the sketch's setup(), then loop() for ever.
#include "Arduino.h"

int main(void)
{
    init();
    setup();
    for (;;)
        loop();
    return 0;
}
