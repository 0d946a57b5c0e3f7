// Which Zorbel board a sketch was built for, with the choices of its USB Type and Keyboard
// Layout menus, and its LED. Arduino 1.8.19 names the board (ARDUINO_<build.board>) and the
// board list turns the menu choices into ZORBEL_USB_<type> and ZORBEL_KEYS_<layout>.
#ifndef ZorbelBoard_h
#define ZorbelBoard_h

#include <Arduino.h>

#define ZORBEL_ARDUINO_RELEASE "1.8.19"

#if defined(ARDUINO_ZORBEL_ONE)
#define ZORBEL_BOARD_NAME "Zorbel One"
#define ZORBEL_BOARD_NUMBER 1
#elif defined(ARDUINO_ZORBEL_MINI)
#define ZORBEL_BOARD_NAME "Zorbel Mini"
#define ZORBEL_BOARD_NUMBER 2
#elif defined(ARDUINO_ZORBEL_CLASSIC)
#define ZORBEL_BOARD_NAME "Zorbel Classic"
#define ZORBEL_BOARD_NUMBER 3
#else
#define ZORBEL_BOARD_NAME "not a Zorbel board"
#define ZORBEL_BOARD_NUMBER 0
#endif

#if defined(ZORBEL_USB_KEYBOARD)
#define ZORBEL_USB_TYPE_NAME "Keyboard + Serial"
#elif defined(ZORBEL_USB_SERIAL)
#define ZORBEL_USB_TYPE_NAME "Serial"
#else
#define ZORBEL_USB_TYPE_NAME "unknown"
#endif

#if defined(ZORBEL_KEYS_US_ENGLISH)
#define ZORBEL_KEY_LAYOUT_NAME "US English"
#elif defined(ZORBEL_KEYS_GERMAN)
#define ZORBEL_KEY_LAYOUT_NAME "German"
#elif defined(ZORBEL_KEYS_FRENCH)
#define ZORBEL_KEY_LAYOUT_NAME "French"
#else
#define ZORBEL_KEY_LAYOUT_NAME "unknown"
#endif

#define ZORBEL_LED LED_BUILTIN

const char *zorbelBoardName();
const char *zorbelUsbType();
const char *zorbelKeyLayout();
// Blinks the LED count times, then waits a second: a code a person can read off the board.
void zorbelBlinkCode(uint8_t count);

#endif
