// Prints a long text kept in program memory, so it takes none of the little RAM. Arduino
// 1.8.19 does it with F(): print() reads the text from flash itself.
void setup()
{
    Serial.begin(9600);
}

void loop()
{
    Serial.println(F("Hello from a Zorbel board: this text lives in flash, not in RAM."));
    delay(2000);
}
