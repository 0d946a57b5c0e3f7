// Prints the name of the Zorbel board the sketch was built for, and blinks it: one flash for
// the Zorbel One, two for the Mini, three for the Classic, four for the Tiny.
#include <ZorbelBoard.h>

void setup()
{
    Serial.begin(9600);
}

void loop()
{
    Serial.print("Built for ");
    Serial.print(zorbelBoardName());
    Serial.print(" with Arduino ");
    Serial.println(ZORBEL_ARDUINO_RELEASE);
    zorbelBlinkCode(ZORBEL_BOARD_NUMBER);
}
