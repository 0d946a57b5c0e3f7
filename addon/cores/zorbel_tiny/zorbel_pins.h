// Pin numbers of the ATtiny85 Zorbel Tiny: D0-D5 are PB0-PB5, the LED on D1, the serial
// output on D3. A0-A3 name the analog channels for analogRead (A0 shares D5 with reset).
#ifndef zorbel_pins_h
#define zorbel_pins_h

#define NUM_DIGITAL_PINS 6
#define NUM_ANALOG_INPUTS 4
#define LED_BUILTIN 1
#define SERIAL_TX_PIN 3

#define A0 14
#define A1 15
#define A2 16
#define A3 17

#endif
