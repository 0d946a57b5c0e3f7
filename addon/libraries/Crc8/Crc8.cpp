#include "Crc8.h"

// Bit by bit rather than from a table: 256 bytes of table would not fit beside every sketch.
void Crc8::add(uint8_t b)
{
    for (uint8_t i = 0; i < 8; i++) {
        bool mix = (crc ^ b) & 0x01;
        crc >>= 1;
        if (mix)
            crc ^= 0x8C;
        b >>= 1;
    }
}

void Crc8::add(const uint8_t *bytes, size_t count)
{
    while (count-- > 0)
        add(*bytes++);
}

uint8_t Crc8::of(const uint8_t *bytes, size_t count)
{
    Crc8 crc;
    crc.add(bytes, count);
    return crc.value();
}
