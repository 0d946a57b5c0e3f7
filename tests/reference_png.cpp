// libpng's simplified reader; kept apart because its struct png_image would hide our class.
#include <png.h>

#include "tests/reference_png.h"

// Follows the order libpng's simplified API needs: the begin call fills in the image's dimensions,
// the chosen format then settles what PNG_IMAGE_SIZE gives, and the finish call writes the pixels.
// Channel counts outside 1 to 4 are turned away before they can index formats. Width and height
// stay 0 unless the whole decode succeeds.
int reference_png_decode(const unsigned char *data, size_t size, int channels, int *width, int *height,
                         std::vector<unsigned char> *pixels, std::string *message)
{
    static const png_uint_32 formats[] = {PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
    pixels->clear();
    *width = *height = 0;
    if (channels < 1 || channels > 4) {
        *message = "no 8-bit format has " + std::to_string(channels) + " channels";
        return -1;
    }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        *message = image.message;
        return -1;
    }
    image.format = formats[channels - 1];
    pixels->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, NULL, pixels->data(), 0, NULL)) {
        *message = image.message;
        pixels->clear();
        png_image_free(&image);
        return -1;
    }
    *width = (int)image.width;
    *height = (int)image.height;
    return 0;
}
