// Two tasks at their own rates: the LED toggles every 250 ms, the uptime prints every 2 s.
#include <Interval.h>

Interval blink_every(250);
Interval report_every(2000);

void setup()
{
    Serial.begin(9600);
    pinMode(LED_BUILTIN, OUTPUT);
}

void loop()
{
    if (blink_every.due())
        digitalWrite(LED_BUILTIN, !digitalRead(LED_BUILTIN));
    if (report_every.due()) {
        Serial.print("up for ");
        Serial.print(millis() / 1000);
        Serial.println(" s");
    }
}
