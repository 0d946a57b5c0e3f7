// Sends the bytes 0 to 255 as raw bytes, not as digits, once a second. Since Arduino 1.0
// write(b) sends one raw byte; print(b, BYTE) is gone.
void setup()
{
    Serial.begin(9600);
}

void loop()
{
    for (int b = 0; b < 256; b++)
        Serial.write((uint8_t)b);
    delay(1000);
}
