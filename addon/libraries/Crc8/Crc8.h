// CRC-8 with the polynomial x^8 + x^5 + x^4 + 1 (0x31, bits taken from the low end), as 1-Wire
// devices and many small serial protocols use it.
#ifndef Crc8_h
#define Crc8_h

#if defined(ARDUINO) && ARDUINO >= 100
#include <Arduino.h>
#else
#include <WProgram.h>
#endif

class Crc8 {
public:
    Crc8() : crc(0) {}
    void add(uint8_t b);
    void add(const uint8_t *bytes, size_t count);
    uint8_t value() const { return crc; }
    void reset() { crc = 0; }

    static uint8_t of(const uint8_t *bytes, size_t count);

private:
    uint8_t crc;
};

#endif
