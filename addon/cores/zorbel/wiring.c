// Time keeping on timer 0 (prescaler 64, an interrupt at each overflow) and the core's set-up.
#include <util/delay_basic.h>

#include "Arduino.h"

#define MICROS_PER_TICK (64UL * 1000000UL / F_CPU)
#define MICROS_PER_OVERFLOW (256U * MICROS_PER_TICK)

static volatile unsigned long overflow_count;
static volatile unsigned long millis_count;
static volatile unsigned int millis_fraction;

ISR(TIMER0_OVF_vect)
{
    overflow_count++;
    millis_fraction += MICROS_PER_OVERFLOW;
    while (millis_fraction >= 1000) {
        millis_fraction -= 1000;
        millis_count++;
    }
}

unsigned long millis(void)
{
    uint8_t sreg = SREG;
    cli();
    unsigned long ms = millis_count;
    SREG = sreg;
    return ms;
}

unsigned long micros(void)
{
    uint8_t sreg = SREG;
    cli();
    unsigned long overflows = overflow_count;
    uint8_t ticks = TCNT0;
    // An overflow that happened after cli() has not been counted yet.
    if ((TIFR0 & _BV(TOV0)) && ticks < 255)
        overflows++;
    SREG = sreg;
    return ((overflows << 8) + ticks) * MICROS_PER_TICK;
}

void delay(unsigned long ms)
{
    unsigned long start = micros();
    while (ms > 0) {
        if (micros() - start >= 1000) {
            ms--;
            start += 1000;
        }
    }
}

// _delay_loop_2 takes 4 cycles per count.
void delayMicroseconds(unsigned int us)
{
    unsigned long counts = (unsigned long)us * (F_CPU / 1000000UL) / 4;
    while (counts > 65535UL) {
        _delay_loop_2(0);
        counts -= 65536UL;
    }
    if (counts > 0)
        _delay_loop_2((uint16_t)counts);
}

long map(long x, long in_low, long in_high, long out_low, long out_high)
{
    return (x - in_low) * (out_high - out_low) / (in_high - in_low) + out_low;
}

void init(void)
{
    TCCR0A = 0;
    TCCR0B = _BV(CS01) | _BV(CS00);
    TIMSK0 = _BV(TOIE0);
    // The ADC clock must stay below 200 kHz: F_CPU / 128.
    ADCSRA = _BV(ADEN) | _BV(ADPS2) | _BV(ADPS1) | _BV(ADPS0);
    sei();
}
