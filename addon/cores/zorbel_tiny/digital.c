// Digital pins, all on port B, and clocking bytes in and out over two of them.
#include "Arduino.h"

void pinMode(uint8_t pin, uint8_t mode)
{
    if (pin >= NUM_DIGITAL_PINS)
        return;
    uint8_t mask = _BV(pin);
    uint8_t sreg = SREG;
    cli();
    if (mode == OUTPUT) {
        DDRB |= mask;
    } else {
        DDRB &= ~mask;
        if (mode == INPUT_PULLUP)
            PORTB |= mask;
        else
            PORTB &= ~mask;
    }
    SREG = sreg;
}

void digitalWrite(uint8_t pin, uint8_t value)
{
    if (pin >= NUM_DIGITAL_PINS)
        return;
    uint8_t sreg = SREG;
    cli();
    if (value == LOW)
        PORTB &= ~_BV(pin);
    else
        PORTB |= _BV(pin);
    SREG = sreg;
}

int digitalRead(uint8_t pin)
{
    if (pin >= NUM_DIGITAL_PINS)
        return LOW;
    return (PINB & _BV(pin)) ? HIGH : LOW;
}

// No declarations in for loops here: the older releases' compilers take C as C89.
void shiftOut(uint8_t data_pin, uint8_t clock_pin, uint8_t bit_order, uint8_t value)
{
    uint8_t i;
    for (i = 0; i < 8; i++) {
        uint8_t b = bit_order == LSBFIRST ? (value >> i) & 1 : (value >> (7 - i)) & 1;
        digitalWrite(data_pin, b);
        digitalWrite(clock_pin, HIGH);
        digitalWrite(clock_pin, LOW);
    }
}

uint8_t shiftIn(uint8_t data_pin, uint8_t clock_pin, uint8_t bit_order)
{
    uint8_t value = 0;
    uint8_t i;
    for (i = 0; i < 8; i++) {
        digitalWrite(clock_pin, HIGH);
        uint8_t b = digitalRead(data_pin);
        if (bit_order == LSBFIRST)
            value |= b << i;
        else
            value |= b << (7 - i);
        digitalWrite(clock_pin, LOW);
    }
    return value;
}
