// Decoding a PNG payload entry straight from the compiled-in bytes into an FLTK image.
#include <new>
// libpng names its simplified interface's struct png_image too; keep that name out of our way.
#define png_image libpng_simplified_image
#include <png.h>
#undef png_image
#include <stdint.h>
#include <string.h>

#include "payload/payload.h"
#include "payload/png_image.h"

// libpng's read callback. Reading past the entry yields zeros, on which libpng then fails.
static void read_from_memory(png_structp png, png_bytep destination, png_size_t length)
{
    if (length == 0)
        return;
    png_image::memory_reader *reader = (png_image::memory_reader *)png_get_io_ptr(png);
    size_t left = reader->position < reader->end ? (size_t)(reader->end - reader->position) : 0;
    size_t copied = length < left ? length : left;
    if (copied > 0)
        memcpy(destination, reader->position, copied);
    reader->position += copied;
    if (copied < length)
        memset(destination + copied, 0, length - copied);
}

png_image::png_image(int index) : Fl_RGB_Image(0, 0, 0, 3, 0)
{
    load_png_entry(index);
}

png_image::png_image(const char *name) : Fl_RGB_Image(0, 0, 0, 3, 0)
{
    for (int i = 0; i < PAYLOAD_COUNT; i++)
        if (strcmp(payload_name[i], name) == 0)
            load_png_entry(i);
}

png_image::~png_image()
{
}

static int channel_count(png_structp png, png_infop info)
{
    int color_type = png_get_color_type(png, info);
    int channels = (color_type & PNG_COLOR_MASK_COLOR) ? 3 : 1;
    if ((color_type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS))
        channels++;
    return channels;
}

// Fully transparent pixels may carry any colour; some Windows drivers draw it, so clear it.
static void clear_transparent_pixels(unsigned char *pixels, size_t pixel_count)
{
    for (size_t i = 0; i < pixel_count; i++, pixels += 4)
        if (pixels[3] == 0)
            pixels[0] = pixels[1] = pixels[2] = 0;
}

void png_image::load_png_entry(int index)
{
    if ((unsigned)index > (unsigned)(PAYLOAD_COUNT - 1))
        return;
    reader.position = payload_data[index];
    reader.end = payload_data[index] + payload_size[index];

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    if (png == NULL)
        return;
    png_infop info = png_create_info_struct(png);
    if (info == NULL) {
        png_destroy_read_struct(&png, NULL, NULL);
        return;
    }

    // Both are assigned after setjmp and read after longjmp, so they must not live in registers.
    unsigned char *volatile pixels = NULL;
    png_bytep *volatile rows = NULL;
    if (setjmp(png_jmpbuf(png))) {
        delete[] rows;
        delete[] pixels;
        array = NULL;
        alloc_array = 0;
        w(0);
        h(0);
        d(3);
        png_destroy_read_struct(&png, &info, NULL);
        return;
    }

    png_set_read_fn(png, &reader, read_from_memory);
    png_read_info(png, info);

    int color_type = png_get_color_type(png, info);
    int bit_depth = png_get_bit_depth(png, info);
    if (color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(png);
    int channels = channel_count(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    w((int)width);
    h((int)height);
    d(channels);
    if (bit_depth < 8) {
        png_set_packing(png);
        png_set_expand(png);
    } else if (bit_depth == 16) {
        png_set_strip_16(png);
    }
    // A gray or RGB picture with a transparent colour would otherwise arrive without the
    // alpha byte its channel count promises.
    if (color_type != PNG_COLOR_TYPE_PALETTE && png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);

    size_t row_bytes = (size_t)width * (size_t)channels;
    if (height != 0 && row_bytes > SIZE_MAX / height)
        png_error(png, "image too large");
    pixels = new (std::nothrow) unsigned char[row_bytes * height];
    if (pixels == NULL)
        png_error(png, "out of memory");
    array = pixels;
    alloc_array = 1;
    rows = new (std::nothrow) png_bytep[height];
    if (rows == NULL)
        png_error(png, "out of memory");
    for (png_uint_32 i = 0; i < height; i++)
        rows[i] = pixels + i * row_bytes;

    int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; pass++)
        png_read_rows(png, rows, NULL, height);

    if (channels == 4)
        clear_transparent_pixels(pixels, (size_t)width * height);

    delete[] rows;
    rows = NULL;
    png_read_end(png, info);
    png_destroy_read_struct(&png, &info, NULL);
}
