// Analog inputs: one 10-bit conversion against the supply voltage.
#include "Arduino.h"

int analogRead(uint8_t pin)
{
    if (pin >= A0)
        pin -= A0;
    if (pin >= NUM_ANALOG_INPUTS)
        return 0;
    ADMUX = _BV(REFS0) | pin;
    ADCSRA |= _BV(ADSC);
    while (ADCSRA & _BV(ADSC))
        ;
    uint8_t low = ADCL;
    uint8_t high = ADCH;
    return (high << 8) | low;
}
