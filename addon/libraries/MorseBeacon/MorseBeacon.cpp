#include "MorseBeacon.h"

// Each code is its signs from the first, a 1 for a dash, behind a leading 1 that marks the start:
// 0b110 is "-." (N).
static const uint8_t letters[26] = {
    0x05, 0x18, 0x1A, 0x0C, 0x02, 0x12, 0x0E, 0x10, 0x04, 0x17, 0x0D, 0x14, 0x07,
    0x06, 0x0F, 0x16, 0x1D, 0x0A, 0x08, 0x03, 0x09, 0x11, 0x0B, 0x19, 0x1B, 0x1C,
};
static const uint8_t digits[10] = {0x3F, 0x2F, 0x27, 0x23, 0x21, 0x20, 0x30, 0x38, 0x3C, 0x3E};

MorseBeacon::MorseBeacon(uint8_t key_pin, uint16_t unit) : pin(key_pin), unit_ms(unit)
{
}

void MorseBeacon::begin()
{
    pinMode(pin, OUTPUT);
    digitalWrite(pin, LOW);
}

void MorseBeacon::send(const char *text)
{
    for (const char *c = text; *c != '\0'; c++) {
        if (*c == ' ')
            gap(4);  // with the letter gap before it, seven units
        else
            send_letter(*c);
    }
}

void MorseBeacon::send_letter(char c)
{
    uint8_t code;
    if (c >= 'a' && c <= 'z')
        code = letters[c - 'a'];
    else if (c >= 'A' && c <= 'Z')
        code = letters[c - 'A'];
    else if (c >= '0' && c <= '9')
        code = digits[c - '0'];
    else
        return;
    uint8_t top = 0x80;
    while (!(code & top))
        top >>= 1;
    for (uint8_t sign = top >> 1; sign != 0; sign >>= 1) {
        key(code & sign ? 3 : 1);
        gap(1);
    }
    gap(2);
}

void MorseBeacon::key(uint16_t units)
{
    digitalWrite(pin, HIGH);
    delay((unsigned long)units * unit_ms);
    digitalWrite(pin, LOW);
}

void MorseBeacon::gap(uint16_t units)
{
    delay((unsigned long)units * unit_ms);
}
