// Sends the bytes 0 to 255 as raw bytes, not as digits, once a second. In Arduino 0022
// print(b, BYTE) sends one raw byte.
void setup()
{
    Serial.begin(9600);
}

void loop()
{
    for (int b = 0; b < 256; b++)
        Serial.print(b, BYTE);
    delay(1000);
}
