// Sends text in Morse code on an output pin: an LED, a buzzer or a transmitter's key input.
#ifndef MorseBeacon_h
#define MorseBeacon_h

#if defined(ARDUINO) && ARDUINO >= 100
#include <Arduino.h>
#else
#include <WProgram.h>
#endif

class MorseBeacon {
public:
    // A dot lasts unit_ms; a dash three units, the gap between letters three, between words seven.
    MorseBeacon(uint8_t pin, uint16_t unit_ms = 120);
    void begin();
    // Sends letters, digits and spaces; other characters are skipped. Returns when done.
    void send(const char *text);
    void send_letter(char c);

private:
    void key(uint16_t units);
    void gap(uint16_t units);

    uint8_t pin;
    uint16_t unit_ms;
};

#endif
