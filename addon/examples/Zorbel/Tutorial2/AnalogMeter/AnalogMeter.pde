// Shows the voltage on analog input A1 as a bar of up to 32 characters in the serial monitor.
void setup()
{
    Serial.begin(9600);
}

void loop()
{
    int reading = analogRead(A1);
    int length = map(reading, 0, 1023, 0, 32);
    for (int i = 0; i < length; i++)
        Serial.print('#');
    Serial.print(' ');
    Serial.println(reading);
    delay(200);
}
