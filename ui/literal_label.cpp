// Label texts that FLTK draws exactly as they stand.
#include "ui/ui.h"

void literal_label(char *label, int size, const char *text)
{
    if (size <= 0)
        return;
    int length = 0;
    for (; *text != '\0'; text++) {
        int room = *text == '@' ? 2 : 1;
        if (length + room > size - 1)
            break;
        if (*text == '@')
            label[length++] = '@';
        label[length++] = *text;
    }
    label[length] = '\0';
}
