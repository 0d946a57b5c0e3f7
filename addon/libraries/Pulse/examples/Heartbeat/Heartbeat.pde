// A double flash once a second on the board's LED, without delay().
#include <Pulse.h>

Pulse led(LED_BUILTIN);

void setup()
{
    led.begin();
    led.blink(60, 140, 2, 740);
}

void loop()
{
    led.update();
}
