// Label texts that FLTK draws exactly as they stand.
#include "platform/path_encoding.h"
#include "ui/ui.h"

void literal_label(char *label, int size, const char *engine_text)
{
    if (size <= 0)
        return;
    std::string shown = utf8_of_engine_text(engine_text);
    int length = 0;
    for (const char *text = shown.c_str(); *text != '\0'; text++) {
        int room = *text == '@' ? 2 : 1;
        if (length + room > size - 1)
            break;
        if (*text == '@')
            label[length++] = '@';
        label[length++] = *text;
    }
    label[length] = '\0';
}
