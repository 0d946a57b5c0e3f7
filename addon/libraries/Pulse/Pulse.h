// An LED that blinks by itself while the sketch does other work: update() switches it when due.
#ifndef Pulse_h
#define Pulse_h

#if defined(ARDUINO) && ARDUINO >= 100
#include <Arduino.h>
#else
#include <WProgram.h>
#endif

class Pulse {
public:
    Pulse(uint8_t pin);
    void begin();
    // On for on_ms, off for off_ms, repeated; count flashes, then dark for pause_ms (0: no pause).
    void blink(uint16_t on_ms, uint16_t off_ms, uint8_t count = 1, uint16_t pause_ms = 0);
    void off();
    void update();
    bool lit() const { return on; }

private:
    void set(bool lit_now, unsigned long now);

    uint8_t pin;
    uint16_t on_ms, off_ms, pause_ms;
    uint8_t count, flashes;
    bool running, on;
    unsigned long since;
};

#endif
