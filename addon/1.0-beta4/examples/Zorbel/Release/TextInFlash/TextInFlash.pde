// Prints a long text kept in program memory, so it takes none of the little RAM. With this
// release of Arduino each character is read back from flash by hand.
#include <avr/pgmspace.h>

const char greeting[] PROGMEM = "Hello from a Zorbel board: this text lives in flash, not in RAM.";

void print_from_flash(const char *text)
{
    char c;
    while ((c = (char)pgm_read_byte(text++)) != '\0')
        Serial.print(c);
    Serial.println();
}

void setup()
{
    Serial.begin(9600);
}

void loop()
{
    print_from_flash(greeting);
    delay(2000);
}
