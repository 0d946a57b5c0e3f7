// Fuzzes the payload picture decoder: an image is either empty or has every pixel byte it
// claims, all of them readable. An input is either the picture's bytes, or a picture encoded
// from the input's choices and then damaged at the input's offsets: libpng is not instrumented,
// and its checksums stop almost every raw mutation at the first chunk.
// libpng's simplified interface has a struct png_image too.
#define png_image libpng_simplified_image
#include <png.h>
#undef png_image
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "payload/payload.h"
#include "payload/png_image.h"
#include "tests/fuzz/fuzz_payload.h"

static void append_bytes(png_structp png, png_bytep bytes, png_size_t length)
{
    ((std::string *)png_get_io_ptr(png))->append((const char *)bytes, length);
}

static void ignore_flush(png_structp)
{
}

struct png_kind {
    int color_type;
    int bit_depth;
};
static const png_kind kinds[] = {{PNG_COLOR_TYPE_GRAY, 1},      {PNG_COLOR_TYPE_GRAY, 2},
                                 {PNG_COLOR_TYPE_GRAY, 4},      {PNG_COLOR_TYPE_GRAY, 8},
                                 {PNG_COLOR_TYPE_GRAY, 16},     {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
                                 {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {PNG_COLOR_TYPE_RGB, 8},
                                 {PNG_COLOR_TYPE_RGB, 16},      {PNG_COLOR_TYPE_RGB_ALPHA, 8},
                                 {PNG_COLOR_TYPE_RGB_ALPHA, 16}, {PNG_COLOR_TYPE_PALETTE, 1},
                                 {PNG_COLOR_TYPE_PALETTE, 2},   {PNG_COLOR_TYPE_PALETTE, 4},
                                 {PNG_COLOR_TYPE_PALETTE, 8}};

// A valid picture of up to 40 x 40 pixels of the input's kind, then damaged.
static std::string made_png(FuzzedDataProvider &input)
{
    png_kind kind = input.PickValueInArray(kinds);
    png_uint_32 width = input.ConsumeIntegralInRange(1, 40), height = input.ConsumeIntegralInRange(1, 40);
    bool interlaced = input.ConsumeBool(), transparent = input.ConsumeBool();
    std::string png_bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        abort();
    png_set_write_fn(png, &png_bytes, append_bytes, ignore_flush);
    png_set_IHDR(png, info, width, height, kind.bit_depth, kind.color_type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256] = {};
    png_byte alphas[256] = {};
    png_color_16 colour = {};
    if (kind.color_type == PNG_COLOR_TYPE_PALETTE) {
        int entries = 1 << kind.bit_depth;
        for (int i = 0; i < entries; i++)
            palette[i] = {(png_byte)i, (png_byte)(i * 3), (png_byte)(255 - i)};
        png_set_PLTE(png, info, palette, entries);
        if (transparent)
            png_set_tRNS(png, info, alphas, input.ConsumeIntegralInRange(1, entries), NULL);
    } else if (transparent && !(kind.color_type & PNG_COLOR_MASK_ALPHA)) {
        png_set_tRNS(png, info, NULL, 0, &colour);
    }
    png_write_info(png, info);
    int passes = png_set_interlace_handling(png);
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    std::string pixels = input.ConsumeRandomLengthString(row.size() * height);
    for (int pass = 0; pass < passes; pass++)
        for (png_uint_32 y = 0; y < height; y++) {
            for (size_t x = 0; x < row.size(); x++)
                row[x] = pixels.empty() ? (png_byte)(x + y) : (png_byte)pixels[(y * row.size() + x) % pixels.size()];
            png_write_row(png, row.data());
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);

    int damages = input.ConsumeIntegralInRange(0, 3);
    for (int d = 0; d < damages; d++)
        png_bytes[input.ConsumeIntegralInRange<size_t>(0, png_bytes.size() - 1)] = (char)input.ConsumeIntegral<uint8_t>();
    if (input.ConsumeBool())
        png_bytes.resize(input.ConsumeIntegralInRange<size_t>(0, png_bytes.size()));
    return png_bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string made;
    if (size > 0 && data[0] == 'M') {
        FuzzedDataProvider input(data + 1, size - 1);
        made = made_png(input);
        data = (const uint8_t *)made.data();
        size = made.size();
    }
    // A copy of exactly the entry's size, so that reading past it is caught.
    unsigned char *bytes = (unsigned char *)malloc(size > 0 ? size : 1);
    if (size > 0)
        memcpy(bytes, data, size);
    fuzz_payload_set(0, "fuzz.png", bytes, size);
    {
        png_image image(0);
        if (image.w() < 0 || image.h() < 0 || (image.w() == 0) != (image.h() == 0)) {
            fprintf(stderr, "image of %d x %d\n", image.w(), image.h());
            abort();
        }
        if (image.w() > 0) {
            if (image.array == NULL || image.d() < 1 || image.d() > 4) {
                fprintf(stderr, "%d x %d image with depth %d and no pixels\n", image.w(), image.h(), image.d());
                abort();
            }
            // Every byte is read, so that a short pixel buffer shows.
            size_t count = (size_t)image.w() * (size_t)image.h() * (size_t)image.d();
            unsigned sum = 0;
            for (size_t i = 0; i < count; i++)
                sum += image.array[i];
            if (sum == 0xFFFFFFFFu)
                fprintf(stderr, "%u\n", sum);
        }
    }
    free(bytes);
    return 0;
}
