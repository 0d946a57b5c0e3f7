// The pictures the window shows, decoded from the payload's PNG entries.
#pragma once
#include <FL/Fl_RGB_Image.H>

// An image decoded from one PNG entry of the payload; empty (0x0) when there is none.
class png_image : public Fl_RGB_Image {
public:
    explicit png_image(int index);
    explicit png_image(const char *name);
    ~png_image();

    struct memory_reader {
        const unsigned char *position;
        const unsigned char *end;
    };

private:
    memory_reader reader;
    void load_png_entry(int index);
};
