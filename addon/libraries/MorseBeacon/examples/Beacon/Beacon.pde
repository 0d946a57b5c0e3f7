// Sends a message on the board's LED every ten seconds. Change the message to your own.
#include <MorseBeacon.h>

const char message[] = "ZORBEL 73";
MorseBeacon beacon(LED_BUILTIN, 100);

void setup()
{
    beacon.begin();
}

void loop()
{
    beacon.send(message);
    delay(10000);
}
