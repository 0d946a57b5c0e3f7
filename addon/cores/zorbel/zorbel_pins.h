// Pin numbers of the ATmega168 and ATmega328P Zorbel boards: D0-D7 on port D, D8-D13 on
// port B, A0-A5 (D14-D19) on port C, the LED on D13.
#ifndef zorbel_pins_h
#define zorbel_pins_h

#define NUM_DIGITAL_PINS 20
#define NUM_ANALOG_INPUTS 6
#define LED_BUILTIN 13

#define A0 14
#define A1 15
#define A2 16
#define A3 17
#define A4 18
#define A5 19

#endif
