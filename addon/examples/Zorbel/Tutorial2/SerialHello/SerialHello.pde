// Greets the serial monitor (9600 baud) once a second and counts the greetings.
unsigned long count = 0;

void setup()
{
    Serial.begin(9600);
}

void loop()
{
    count++;
    Serial.print("Hello from Zorbel, number ");
    Serial.println(count);
    delay(1000);
}
