// Collects what arrives on the serial port and sends it back, reversed in case, once a second.
#include <ByteQueue.h>

ByteQueue pending;
unsigned long last_echo = 0;

void setup()
{
    Serial.begin(9600);
}

void loop()
{
    while (Serial.available() > 0 && !pending.full())
        pending.push((uint8_t)Serial.read());
    if (millis() - last_echo < 1000)
        return;
    last_echo = millis();
    while (!pending.empty()) {
        char c = (char)pending.pop();
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        Serial.print(c);
    }
}
