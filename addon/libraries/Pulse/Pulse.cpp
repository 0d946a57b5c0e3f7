/*
 * Blinks a pin as a small state machine: blink() stores the times and lights the LED, and later
 * update() calls compare the time since the last switch with the current phase's length.
 */
#include "Pulse.h"

Pulse::Pulse(uint8_t pin)
    : pin(pin), on_ms(0), off_ms(0), pause_ms(0), count(1), flashes(0), running(false), on(false), since(0)
{
}

void Pulse::begin()
{
    pinMode(pin, OUTPUT);
    digitalWrite(pin, LOW);
}

void Pulse::blink(uint16_t on_time, uint16_t off_time, uint8_t flash_count, uint16_t pause_time)
{
    on_ms = on_time;
    off_ms = off_time;
    count = flash_count > 0 ? flash_count : 1;
    pause_ms = pause_time;
    flashes = 0;
    running = true;
    set(true, millis());
}

void Pulse::off()
{
    running = false;
    set(false, millis());
}

void Pulse::update()
{
    if (!running)
        return;
    unsigned long now = millis();
    // Unsigned subtraction stays right when millis() wraps to 0.
    unsigned long elapsed = now - since;
    if (on) {
        if (elapsed >= on_ms) {
            // With blink(100, 200, 2, 1000), flashes is 1 after the first flash, giving 200 ms of
            // dark, and 2 after the second, giving 1000.
            flashes++;
            set(false, now);
        }
    } else {
        // After the last flash of a group the dark time is the pause.
        unsigned long dark = flashes >= count && pause_ms > 0 ? pause_ms : off_ms;
        if (elapsed >= dark) {
            if (flashes >= count)
                flashes = 0;
            set(true, now);
        }
    }
}

void Pulse::set(bool lit_now, unsigned long now)
{
    on = lit_now;
    since = now;
    digitalWrite(pin, on ? HIGH : LOW);
}
