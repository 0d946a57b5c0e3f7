// Counts the presses of a button between pin 2 and ground and prints the count.
#include <Debouncer.h>

Debouncer button(2);
unsigned int presses = 0;

void setup()
{
    Serial.begin(9600);
    button.begin();
}

void loop()
{
    if (button.update() && button.fell()) {
        presses++;
        Serial.print("presses: ");
        Serial.println(presses);
    }
}
