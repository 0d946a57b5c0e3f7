// Prints the raw and the smoothed reading of analog input A1 ten times a second.
#include <Smoother.h>

Smoother smooth(10);

void setup()
{
    Serial.begin(9600);
}

void loop()
{
    int raw = analogRead(A1);
    smooth.add(raw);
    Serial.print(raw);
    Serial.print(" ");
    Serial.println(smooth.value());
    delay(100);
}
