/*
 * Holds the wanted outputs as bits in memory; set() and clear() change only those, and show()
 * shifts them out to the chips.
 */
#include "ShiftChain.h"

ShiftChain::ShiftChain(uint8_t data, uint8_t clock, uint8_t latch, uint8_t count)
    : data_pin(data), clock_pin(clock), latch_pin(latch),
      chips(count < 1 ? 1 : (count > SHIFTCHAIN_MAX_CHIPS ? SHIFTCHAIN_MAX_CHIPS : count))
{
    // Clearing here means that the show() in begin() sends all outputs off.
    clear();
}

void ShiftChain::begin()
{
    pinMode(data_pin, OUTPUT);
    pinMode(clock_pin, OUTPUT);
    pinMode(latch_pin, OUTPUT);
    digitalWrite(latch_pin, LOW);
    show();
}

void ShiftChain::set(uint8_t output, bool on)
{
    // Output 10 is bit 2 of bits[1]; numbers past the chain are ignored.
    if (output >= outputs())
        return;
    if (on)
        bits[output / 8] |= (uint8_t)(1 << (output % 8));
    else
        bits[output / 8] &= (uint8_t)~(1 << (output % 8));
}

bool ShiftChain::get(uint8_t output) const
{
    return output < outputs() && (bits[output / 8] >> (output % 8)) & 1;
}

void ShiftChain::clear()
{
    for (uint8_t i = 0; i < SHIFTCHAIN_MAX_CHIPS; i++)
        bits[i] = 0;
}

// The last chip of the chain takes the first byte shifted in.
void ShiftChain::show()
{
    digitalWrite(latch_pin, LOW);
    // Counting from chips down to 1 lets the unsigned i end the loop at 0.
    for (uint8_t i = chips; i > 0; i--)
        shiftOut(data_pin, clock_pin, MSBFIRST, bits[i - 1]);
    digitalWrite(latch_pin, HIGH);
}
