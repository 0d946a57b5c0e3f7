// Once a second, prints the mean of the last readings of analog input A1 as a line
// "reading*crc", the CRC-8 of the digits in hexadecimal, so a program on the computer can check
// each line.
#include <Crc8.h>

long sum = 0;
int readings = 0;
unsigned long reported_at = 0;

void setup()
{
    Serial.begin(9600);
}

void loop()
{
    sum += analogRead(A1);
    readings++;
    delay(50);
    if (millis() - reported_at >= 1000) {
        reported_at = millis();
        char digits[8];
        itoa((int)(sum / readings), digits, 10);
        sum = 0;
        readings = 0;
        Serial.print(digits);
        Serial.print('*');
        Serial.println(Crc8::of((const uint8_t *)digits, strlen(digits)), HEX);
    }
}
