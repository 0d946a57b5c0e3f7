// Prints the Zorbel board the sketch was built for and the choices of its Tools menus, and
// blinks the board: one flash for the Zorbel One, two for the Mini, three for the Classic.
#include <ZorbelBoard.h>

void setup()
{
    Serial.begin(9600);
}

void loop()
{
    Serial.print(F("Built for "));
    Serial.print(zorbelBoardName());
    Serial.print(F(" with Arduino "));
    Serial.println(F(ZORBEL_ARDUINO_RELEASE));
    Serial.print(F("USB type: "));
    Serial.println(zorbelUsbType());
    Serial.print(F("keyboard layout: "));
    Serial.println(zorbelKeyLayout());
    Serial.print(F("CPU speed: "));
    Serial.print(F_CPU / 1000000UL);
    Serial.println(F(" MHz"));
    zorbelBlinkCode(ZORBEL_BOARD_NUMBER);
}
