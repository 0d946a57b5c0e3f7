// Each press of a button between pin 2 and ground changes the LED's rhythm: slow, fast, a
// double flash, off. The LED blinks in the background while loop() watches the button.
#include <Pulse.h>

const uint8_t button_pin = 2;
Pulse led(LED_BUILTIN);
uint8_t rhythm = 0;
uint8_t last_level = HIGH;
bool counted = true;
unsigned long level_since = 0;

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
    pinMode(button_pin, INPUT);
    // Writing HIGH to an input turns its pull-up on, in every release of the core.
    digitalWrite(button_pin, HIGH);
    led.begin();
    show_rhythm();
}

void loop()
{
    // Contacts bounce: a press counts once the pin has stayed low for 20 ms.
    uint8_t level = digitalRead(button_pin);
    if (level != last_level) {
        last_level = level;
        level_since = millis();
        counted = level == HIGH;
    } else if (!counted && millis() - level_since >= 20) {
        counted = true;
        rhythm = (uint8_t)((rhythm + 1) % 4);
        show_rhythm();
    }
    led.update();
}
