// Answers each line received on the serial port with its CRC-8 in hexadecimal.
#include <Crc8.h>

Crc8 crc;

void setup()
{
    Serial.begin(9600);
}

void loop()
{
    if (Serial.available() == 0)
        return;
    int c = Serial.read();
    if (c == '\n') {
        Serial.println(crc.value(), HEX);
        crc.reset();
    } else if (c != '\r') {
        crc.add((uint8_t)c);
    }
}
