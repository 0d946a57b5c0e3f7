#include "Debouncer.h"

Debouncer::Debouncer(uint8_t pin, uint16_t settle_ms)
    : pin(pin), settle_ms(settle_ms), settled(HIGH), last_seen(HIGH), changed(false), last_change(0)
{
}

void Debouncer::begin(bool pull_up)
{
    pinMode(pin, INPUT);
    // Writing HIGH to an input turns its pull-up on, in every release of the core.
    digitalWrite(pin, pull_up ? HIGH : LOW);
    settled = last_seen = digitalRead(pin);
    last_change = millis();
}

bool Debouncer::update()
{
    uint8_t level = digitalRead(pin);
    unsigned long now = millis();
    changed = false;
    if (level != last_seen) {
        last_seen = level;
        last_change = now;
    } else if (level != settled && now - last_change >= settle_ms) {
        settled = level;
        changed = true;
    }
    return changed;
}
