// Once a second, prints the smoothed reading of analog input A1 as a line "reading*crc", the
// CRC-8 of the digits in hexadecimal, so a program on the computer can check each line. Needs
// the optional libraries Smoother, Interval and Crc8.
#include <Crc8.h>
#include <Interval.h>
#include <Smoother.h>

Smoother reading(8);
Interval sample_every(50);
Interval report_every(1000);

void setup()
{
    Serial.begin(9600);
}

void loop()
{
    if (sample_every.due())
        reading.add(analogRead(A1));
    if (report_every.due()) {
        char digits[8];
        itoa(reading.value(), digits, 10);
        Serial.print(digits);
        Serial.print('*');
        Serial.println(Crc8::of((const uint8_t *)digits, strlen(digits)), HEX);
    }
}
