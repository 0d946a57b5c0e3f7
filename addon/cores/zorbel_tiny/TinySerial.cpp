// Bit-timed serial output. Interrupts wait during a byte (about 1 ms at 9600 baud): timer 0
// overflows every 2 ms at 8 MHz, so no millisecond is lost.
#include <util/delay_basic.h>

#include "Arduino.h"

// Cycles the loop below spends per bit besides the delay.
#define BIT_OVERHEAD 12

static uint16_t bit_delay;

TinySerial Serial;

void TinySerial::begin(unsigned long baud)
{
    unsigned long cycles = F_CPU / baud;
    bit_delay = cycles > BIT_OVERHEAD + 4 ? (uint16_t)((cycles - BIT_OVERHEAD) / 4) : 1;
    pinMode(SERIAL_TX_PIN, OUTPUT);
    digitalWrite(SERIAL_TX_PIN, HIGH);
}

void TinySerial::end(void)
{
    bit_delay = 0;
}

size_t TinySerial::write(uint8_t b)
{
    if (bit_delay == 0)
        return 0;
    uint16_t frame = (uint16_t)(0x200 | (b << 1));
    uint8_t sreg = SREG;
    cli();
    for (uint8_t i = 0; i < 10; i++) {
        if (frame & 1)
            PORTB |= _BV(SERIAL_TX_PIN);
        else
            PORTB &= ~_BV(SERIAL_TX_PIN);
        frame >>= 1;
        _delay_loop_2(bit_delay);
    }
    SREG = sreg;
    return 1;
}
