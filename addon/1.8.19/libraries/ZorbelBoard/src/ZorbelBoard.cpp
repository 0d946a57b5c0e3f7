#include "ZorbelBoard.h"

// Kept in one place, so that a build's program file shows which board it was made for.
static const char board_name[] = ZORBEL_BOARD_NAME;
static const char usb_type[] = ZORBEL_USB_TYPE_NAME;
static const char key_layout[] = ZORBEL_KEY_LAYOUT_NAME;

const char *zorbelBoardName()
{
    return board_name;
}

const char *zorbelUsbType()
{
    return usb_type;
}

const char *zorbelKeyLayout()
{
    return key_layout;
}

void zorbelBlinkCode(uint8_t count)
{
    pinMode(ZORBEL_LED, OUTPUT);
    for (uint8_t i = 0; i < count; i++) {
        digitalWrite(ZORBEL_LED, HIGH);
        delay(200);
        digitalWrite(ZORBEL_LED, LOW);
        delay(300);
    }
    delay(1000);
}
