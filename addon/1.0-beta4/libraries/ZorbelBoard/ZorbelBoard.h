// Which Zorbel board a sketch was built for, and its LED. Arduino 1.0-beta4 passes no
// board name to the compiler, so the board is told by its chip.
#ifndef ZorbelBoard_h
#define ZorbelBoard_h

#if defined(ARDUINO) && ARDUINO >= 100
#include <Arduino.h>
#else
#include <WProgram.h>
#endif

#define ZORBEL_ARDUINO_RELEASE "1.0-beta4"

#if defined(__AVR_ATmega328P__)
#define ZORBEL_BOARD_NAME "Zorbel One"
#define ZORBEL_BOARD_NUMBER 1
#elif defined(__AVR_ATmega168__)
#define ZORBEL_BOARD_NAME "Zorbel Mini"
#define ZORBEL_BOARD_NUMBER 2
#elif defined(__AVR_ATmega8__)
#define ZORBEL_BOARD_NAME "Zorbel Classic"
#define ZORBEL_BOARD_NUMBER 3
#elif defined(__AVR_ATtiny85__)
#define ZORBEL_BOARD_NAME "Zorbel Tiny"
#define ZORBEL_BOARD_NUMBER 4
#else
#define ZORBEL_BOARD_NAME "not a Zorbel board"
#define ZORBEL_BOARD_NUMBER 0
#endif

#ifdef LED_BUILTIN
#define ZORBEL_LED LED_BUILTIN
#else
#define ZORBEL_LED 13
#endif

const char *zorbelBoardName();
// Blinks the LED count times, then waits a second: a code a person can read off the board.
void zorbelBlinkCode(uint8_t count);

#endif
