// Each press of a button between pin 2 and ground changes the LED's rhythm: slow, fast, a
// double flash, off. Needs the optional libraries Debouncer and Pulse.
#include <Debouncer.h>
#include <Pulse.h>

Debouncer button(2);
Pulse led(LED_BUILTIN);
uint8_t rhythm = 0;

void show_rhythm()
{
    switch (rhythm) {
    case 0:
        led.blink(500, 500);
        break;
    case 1:
        led.blink(100, 100);
        break;
    case 2:
        led.blink(60, 140, 2, 740);
        break;
    default:
        led.off();
        break;
    }
}

void setup()
{
    button.begin();
    led.begin();
    show_rhythm();
}

void loop()
{
    if (button.update() && button.fell()) {
        rhythm = (uint8_t)((rhythm + 1) % 4);
        show_rhythm();
    }
    led.update();
}
