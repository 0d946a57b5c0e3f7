// Outputs on a chain of 74HC595 shift registers, driven over three pins: data, clock, latch.
#ifndef ShiftChain_h
#define ShiftChain_h

#if defined(ARDUINO) && ARDUINO >= 100
#include <Arduino.h>
#else
#include <WProgram.h>
#endif

#define SHIFTCHAIN_MAX_CHIPS 4

class ShiftChain {
public:
    ShiftChain(uint8_t data_pin, uint8_t clock_pin, uint8_t latch_pin, uint8_t chips = 1);
    void begin();
    // Output 0 is the first chip's Q0; nothing changes at the pins until show().
    void set(uint8_t output, bool on);
    bool get(uint8_t output) const;
    void clear();
    void show();
    uint8_t outputs() const { return (uint8_t)(chips * 8); }

private:
    uint8_t data_pin, clock_pin, latch_pin, chips;
    uint8_t bits[SHIFTCHAIN_MAX_CHIPS];
};

#endif
