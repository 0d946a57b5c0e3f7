// Label texts that FLTK draws exactly as they stand.
#include "platform/path_encoding.h"
#include "ui/ui.h"

// The bytes of the UTF-8 character that begins with lead; a stray byte counts alone.
static int character_length(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    return lead >= 0xC0 ? 2 : 1;
}

void literal_label(char *label, int size, const char *engine_text)
{
    if (size <= 0)
        return;
    std::string shown = utf8_of_engine_text(engine_text);
    int length = 0;
    for (const char *text = shown.c_str(); *text != '\0';) {
        int bytes = character_length((unsigned char)*text);
        int room = *text == '@' ? 2 : bytes;
        if (length + room > size - 1)
            break;
        if (*text == '@')
            label[length++] = '@';
        for (int i = 0; i < bytes && *text != '\0'; i++)
            label[length++] = *text++;
    }
    label[length] = '\0';
}
