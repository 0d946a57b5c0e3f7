// A push button read without its contact bounce: the pin must hold a new level for a settling
// time before the library reports it.
#ifndef Debouncer_h
#define Debouncer_h

#if defined(ARDUINO) && ARDUINO >= 100
#include <Arduino.h>
#else
#include <WProgram.h>
#endif

class Debouncer {
public:
    Debouncer(uint8_t pin, uint16_t settle_ms = 20);
    // A button between the pin and ground needs the pull-up.
    void begin(bool pull_up = true);
    // Call as often as possible; returns true when the settled level changed.
    bool update();
    uint8_t read() const { return settled; }
    bool rose() const { return changed && settled == HIGH; }
    bool fell() const { return changed && settled == LOW; }

private:
    uint8_t pin;
    uint16_t settle_ms;
    uint8_t settled;
    uint8_t last_seen;
    bool changed;
    unsigned long last_change;
};

#endif
