// The LED lights while a button between pin 2 and ground is held down.
const int button_pin = 2;

void setup()
{
    pinMode(LED_BUILTIN, OUTPUT);
    pinMode(button_pin, INPUT);
    // HIGH on an input turns its pull-up on: the pin reads HIGH until the button pulls it LOW.
    digitalWrite(button_pin, HIGH);
}

void loop()
{
    digitalWrite(LED_BUILTIN, digitalRead(button_pin) == LOW ? HIGH : LOW);
}
