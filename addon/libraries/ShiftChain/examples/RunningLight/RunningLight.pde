// A light that runs along 16 LEDs on two chained 74HC595: data on pin 4, clock 5, latch 6.
#include <ShiftChain.h>

ShiftChain leds(4, 5, 6, 2);
uint8_t position = 0;

void setup()
{
    leds.begin();
}

void loop()
{
    leds.clear();
    leds.set(position, true);
    leds.show();
    position = (uint8_t)((position + 1) % leds.outputs());
    delay(80);
}
