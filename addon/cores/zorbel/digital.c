// Digital pins, and clocking bytes in and out over two of them.
#include "Arduino.h"

struct port {
    volatile uint8_t *ddr, *out, *in;
    uint8_t mask;
};

// Turns a pin number into its port's registers and a one-bit mask: pin 10 gives port B and bit 2.
// For an unknown pin it returns 0 and leaves *p unset, so callers must check before using it.
static uint8_t find_port(uint8_t pin, struct port *p)
{
    if (pin < 8) {
        p->ddr = &DDRD, p->out = &PORTD, p->in = &PIND, p->mask = _BV(pin);
    } else if (pin < 14) {
        p->ddr = &DDRB, p->out = &PORTB, p->in = &PINB, p->mask = _BV(pin - 8);
    } else if (pin < NUM_DIGITAL_PINS) {
        p->ddr = &DDRC, p->out = &PORTC, p->in = &PINC, p->mask = _BV(pin - 14);
    } else {
        return 0;
    }
    return 1;
}

void pinMode(uint8_t pin, uint8_t mode)
{
    struct port p;
    if (!find_port(pin, &p))
        return;
    // Changing a port through a pointer is a read, a change and a write. An interrupt handler
    // switching another pin of that port in between would have its change undone. Restoring SREG,
    // rather than calling sei(), keeps interrupts off for a caller that had them off.
    uint8_t sreg = SREG;
    cli();
    if (mode == OUTPUT) {
        *p.ddr |= p.mask;
    } else {
        *p.ddr &= ~p.mask;
        // On an input the output register's bit controls the pull-up, so plain INPUT also clears a
        // HIGH written earlier.
        if (mode == INPUT_PULLUP)
            *p.out |= p.mask;
        else
            *p.out &= ~p.mask;
    }
    SREG = sreg;
}

void digitalWrite(uint8_t pin, uint8_t value)
{
    struct port p;
    if (!find_port(pin, &p))
        return;
    uint8_t sreg = SREG;
    cli();
    if (value == LOW)
        *p.out &= ~p.mask;
    else
        *p.out |= p.mask;
    SREG = sreg;
}

int digitalRead(uint8_t pin)
{
    struct port p;
    if (!find_port(pin, &p))
        return LOW;
    return (*p.in & p.mask) ? HIGH : LOW;
}

// No declarations in for loops here: the older releases' compilers take C as C89.
void shiftOut(uint8_t data_pin, uint8_t clock_pin, uint8_t bit_order, uint8_t value)
{
    uint8_t i;
    for (i = 0; i < 8; i++) {
        uint8_t b = bit_order == LSBFIRST ? (value >> i) & 1 : (value >> (7 - i)) & 1;
        digitalWrite(data_pin, b);
        // The data level is set before the clock rises, so a receiver sampling on that edge finds
        // it steady. The caller must have made both pins outputs.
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
        // The bit is read while the clock is high, so the device must have its data ready by then.
        uint8_t b = digitalRead(data_pin);
        if (bit_order == LSBFIRST)
            value |= b << i;
        else
            value |= b << (7 - i);
        digitalWrite(clock_pin, LOW);
    }
    return value;
}
