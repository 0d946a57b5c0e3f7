// The Zorbel core's language: the part of the Arduino API that Zorbel sketches and libraries use.
#ifndef Arduino_h
#define Arduino_h

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "zorbel_pins.h"

#define ZORBEL 1

#define HIGH 0x1
#define LOW 0x0
#define INPUT 0x0
#define OUTPUT 0x1
#define INPUT_PULLUP 0x2
#define LSBFIRST 0
#define MSBFIRST 1

#define PI 3.1415926535897932384626433832795
#define HALF_PI 1.5707963267948966192313216916398
#define TWO_PI 6.283185307179586476925286766559

// These macros may evaluate an argument twice, so pass them nothing with side effects: with i at
// 3, min(i++, 5) gives 4 and leaves i at 5.
#define min(a, b) ((a) < (b) ? (a) : (b))
#define max(a, b) ((a) > (b) ? (a) : (b))
#define constrain(x, low, high) ((x) < (low) ? (low) : ((x) > (high) ? (high) : (x)))
#define sq(x) ((x) * (x))
// 1UL keeps the shift 32 bits wide; a plain 1 is a 16-bit int on these chips, too narrow for
// bit(20).
#define bit(b) (1UL << (b))
#define bitRead(value, b) (((value) >> (b)) & 0x01)
#define bitSet(value, b) ((value) |= (1UL << (b)))
#define bitClear(value, b) ((value) &= ~(1UL << (b)))
#define bitWrite(value, b, on) ((on) ? bitSet(value, b) : bitClear(value, b))
#define lowByte(w) ((uint8_t)((w) & 0xff))
#define highByte(w) ((uint8_t)((w) >> 8))

typedef uint8_t boolean;
typedef uint8_t byte;

#ifdef __cplusplus
extern "C" {
#endif

// The core defines these in C, hence the C linkage. init() has to run before the timing functions:
// it starts timer 0, without which delay(1) would never return.
void init(void);
void pinMode(uint8_t pin, uint8_t mode);
void digitalWrite(uint8_t pin, uint8_t value);
int digitalRead(uint8_t pin);
int analogRead(uint8_t pin);
unsigned long millis(void);
unsigned long micros(void);
void delay(unsigned long ms);
void delayMicroseconds(unsigned int us);
void shiftOut(uint8_t data_pin, uint8_t clock_pin, uint8_t bit_order, uint8_t value);
uint8_t shiftIn(uint8_t data_pin, uint8_t clock_pin, uint8_t bit_order);
// The two input limits must differ, as their difference is the divisor. The result is not clamped:
// map(20, 0, 10, 0, 100) gives 200.
long map(long x, long in_low, long in_high, long out_low, long out_high);

void setup(void);
void loop(void);

#ifdef __cplusplus
}

#include "HardwareSerial.h"
#endif

#endif
