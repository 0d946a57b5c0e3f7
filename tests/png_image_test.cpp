// Decoding the PNG zoo: every colour type and bit depth, and a clean failure on each broken file.
#include <gtest/gtest.h>
#include <stddef.h>
#include <string>
#include <vector>

#include "payload/payload.h"
#include "payload/png_image.h"
#include "tests/fixtures/png/png_zoo_pixels.h"
#include "tests/reference_png.h"

namespace {

// Where the expected pixels of a fixture come from.
enum expected_from {
    // libpng's simplified reader: the same bytes for 8 bits and below.
    SECOND_DECODER,
    // The high bytes of the samples the generator wrote: for 16-bit the simplified reader
    // applies gamma and scales to 8 bits rather than stripping the low byte.
    WRITTEN_HIGH_BYTES,
};

// Copies width times height times channels bytes, with no padding between rows. An image without
// an array gives an empty vector, which lets callers compare failed decodings as well. The cast
// comes first so the product is computed in size_t and not in int.
std::vector<unsigned char> decoded_pixels(const png_image &image)
{
    if (image.array == NULL)
        return {};
    return std::vector<unsigned char>(image.array, image.array + (size_t)image.w() * image.h() * image.d());
}

// The one change the installer makes to libpng's pixels: no colour under full transparency.
void clear_transparent_colour(std::vector<unsigned char> &pixels, int channels)
{
    // Only four-channel pixels are changed. Gray with alpha has two channels and keeps its gray
    // value even where alpha is 0.
    if (channels != 4)
        return;
    // Writing the bound as i + 3 < size keeps the alpha read in range and avoids subtracting from
    // an unsigned size that may be 0. A pixel 200 10 5 0 becomes 0 0 0 0, while 200 10 5 1 stays.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        if (pixels[i + 3] == 0)
            pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
}

// Asks the reference decoder for the same channel count as the image under test, so both buffers
// have one layout. A failure is recorded without stopping the test.
std::vector<unsigned char> from_second_decoder(const char *name, int channels)
{
    int index = payload_find(name);
    std::vector<unsigned char> pixels;
    int width, height;
    std::string message;
    // The index is tested first; the short circuit keeps a missing name's -1 from indexing the
    // tables.
    if (index < 0 ||
        reference_png_decode(payload_data[index], payload_size[index], channels, &width, &height, &pixels,
                             &message) != 0)
        ADD_FAILURE() << "the second decoder cannot read " << name << ": " << message;
    clear_transparent_colour(pixels, channels);
    return pixels;
}

// High byte of each written sample; a transparent colour, compared on all 16 bits, adds alpha.
std::vector<unsigned char> from_written_high_bytes(const zoo_picture &picture)
{
    int channels = zoo_written_channels(picture.colour_type);
    std::vector<unsigned char> pixels;
    // Samples lie channel after channel, so one step of this loop is one pixel.
    for (size_t i = 0; i < picture.sample_count; i += channels) {
        // Starts true only if the picture has a transparent colour, and stays true only while each
        // channel matches in full. Sample 0x1234 against colour 0x1235 gives the same high byte,
        // 0x12, yet the pixel stays opaque.
        bool transparent = picture.has_transparent_colour;
        for (int c = 0; c < channels; c++) {
            pixels.push_back((unsigned char)(picture.samples[i + c] >> 8));
            transparent = transparent && picture.samples[i + c] == picture.transparent_colour[c];
        }
        if (picture.has_transparent_colour)
            pixels.push_back(transparent ? 0 : 255);
    }
    // The alpha appended above adds a channel: RGB with a transparent colour is now four wide and
    // gets cleared, gray becomes two wide and does not.
    clear_transparent_colour(pixels, picture.has_transparent_colour ? channels + 1 : channels);
    return pixels;
}

::testing::AssertionResult same_pixels(const std::vector<unsigned char> &expected,
                                       const std::vector<unsigned char> &actual, int width, int channels)
{
    // Equal sizes are settled first, as the loop reads both vectors with one index.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure()
               << actual.size() << " bytes of pixels, expected " << expected.size();
    size_t differing = 0, first = 0;
    // Walks from the end so that the last value stored in first is the lowest differing index. The
    // test before the decrement also ends correctly for empty vectors.
    for (size_t i = expected.size(); i-- > 0;)
        if (expected[i] != actual[i]) {
            differing++;
            first = i;
        }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    // Turns a byte index into a position: at width 5 with 3 channels, byte 22 is pixel 7, so x 2,
    // y 1, channel 1.
    size_t pixel = first / channels;
    return ::testing::AssertionFailure()
           << differing << " bytes differ; the first at x " << pixel % width << ", y " << pixel / width
           << ", channel " << first % channels << ": " << (int)actual[first] << ", expected "
           << (int)expected[first];
}

// What a failed load looks like: no size and no array, but a depth of 3 and not 0.
void expect_empty(const png_image &image)
{
    EXPECT_EQ(0, image.w());
    EXPECT_EQ(0, image.h());
    EXPECT_EQ(3, image.d());
    EXPECT_EQ(nullptr, image.array);
}

}  // namespace

TEST(png_image, decodes_every_colour_type_and_bit_depth_to_the_expected_pixels)
{
    struct Case {
        const char *name;
        int w, h, d;
        expected_from reference;
    };
    // The depth follows the colour type: palette and RGB give 3 channels, gray gives 1, and
    // transparency adds one to each. Samples narrower than a byte are widened, so the 11 by 3
    // picture of 1-bit gray yields 33 bytes.
    const Case cases[] = {
        {"palette_8bit.png", 7, 5, 3, SECOND_DECODER},
        {"palette_4bit.png", 7, 3, 3, SECOND_DECODER},
        {"palette_trns.png", 5, 4, 4, SECOND_DECODER},
        {"gray_1bit.png", 11, 3, 1, SECOND_DECODER},
        {"gray_2bit.png", 7, 3, 1, SECOND_DECODER},
        {"gray_4bit.png", 5, 3, 1, SECOND_DECODER},
        {"gray_8bit.png", 5, 3, 1, SECOND_DECODER},
        {"gray_16bit.png", 5, 3, 1, WRITTEN_HIGH_BYTES},
        {"gray_trns.png", 6, 3, 2, SECOND_DECODER},
        {"gray_2bit_trns.png", 5, 3, 2, SECOND_DECODER},
        {"gray_alpha_8bit.png", 5, 3, 2, SECOND_DECODER},
        {"rgb_8bit.png", 5, 3, 3, SECOND_DECODER},
        {"rgb_16bit.png", 5, 3, 3, WRITTEN_HIGH_BYTES},
        {"rgb_16bit_trns.png", 4, 2, 4, WRITTEN_HIGH_BYTES},
        {"rgb_trns.png", 5, 3, 4, SECOND_DECODER},
        {"rgba_transparent_colour.png", 5, 3, 4, SECOND_DECODER},
        {"rgb_interlaced.png", 9, 9, 3, SECOND_DECODER},
        {"rgb_not_interlaced.png", 9, 9, 3, SECOND_DECODER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        png_image image(c.name);
        EXPECT_EQ(c.w, image.w());
        EXPECT_EQ(c.h, image.h());
        EXPECT_EQ(c.d, image.d());
        // A wrong shape has already been reported; going on would compare pixels by the wrong
        // width and depth. The other pictures still get their turn.
        if (image.w() != c.w || image.h() != c.h || image.d() != c.d)
            continue;
        std::vector<unsigned char> expected;
        if (c.reference == SECOND_DECODER) {
            expected = from_second_decoder(c.name, c.d);
        } else {
            const zoo_picture *written = zoo_picture_named(c.name);
            if (written == NULL) {
                ADD_FAILURE() << "no written samples for " << c.name;
                continue;
            }
            expected = from_written_high_bytes(*written);
        }
        std::vector<unsigned char> pixels = decoded_pixels(image);
        EXPECT_TRUE(same_pixels(expected, pixels, c.w, c.d));

        // Loading by index must give the same pixels as loading by name.
        png_image by_index(payload_find(c.name));
        EXPECT_EQ(pixels, decoded_pixels(by_index)) << "by index";
    }
}

TEST(png_image, interlaced_decodes_to_the_same_pixels_as_not_interlaced)
{
    int interlaced = payload_find("rgb_interlaced.png");
    int plain = payload_find("rgb_not_interlaced.png");
    ASSERT_GE(interlaced, 0);
    ASSERT_GE(plain, 0);
    // The interlace method is the last byte of IHDR's data.
    ASSERT_EQ(1, payload_data[interlaced][28]);
    ASSERT_EQ(0, payload_data[plain][28]);

    png_image a(interlaced), b(plain);
    ASSERT_EQ(b.w(), a.w());
    ASSERT_EQ(b.h(), a.h());
    ASSERT_EQ(b.d(), a.d());
    // Two failed loads would also agree in size, depth and their lack of pixels, so one array must
    // be there.
    ASSERT_NE(nullptr, a.array);
    EXPECT_TRUE(same_pixels(decoded_pixels(b), decoded_pixels(a), a.w(), a.d()));
}

TEST(png_image, fully_transparent_pixels_lose_their_colour_and_others_keep_it)
{
    const zoo_picture *written = zoo_picture_named("rgba_transparent_colour.png");
    ASSERT_NE(nullptr, written);
    png_image image(written->file);
    ASSERT_EQ(4, image.d());
    std::vector<unsigned char> pixels = decoded_pixels(image);
    // One written sample for each decoded byte, which lets the loop use the same index for both.
    ASSERT_EQ(written->sample_count, pixels.size());

    int coloured_transparent = 0, nearly_transparent = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        SCOPED_TRACE("pixel " + std::to_string(i / 4));
        const uint16_t *source = written->samples + i;
        if (source[3] == 0) {
            // Adds 1 if any colour sample is nonzero: the sum is compared first and the result, 0
            // or 1, is added.
            coloured_transparent += source[0] + source[1] + source[2] > 0;
            EXPECT_EQ(0, pixels[i] + pixels[i + 1] + pixels[i + 2] + pixels[i + 3]);
        } else {
            // Alpha 1 is the closest value to fully transparent, and its colour must survive.
            nearly_transparent += source[3] == 1;
            for (int c = 0; c < 4; c++)
                EXPECT_EQ(source[c], pixels[i + c]) << "channel " << c;
        }
    }
    // Without such pixels in the fixture the loop would pass and prove nothing, so both kinds have
    // to occur.
    EXPECT_GT(coloured_transparent, 0) << "the fixture has no coloured transparent pixel";
    EXPECT_GT(nearly_transparent, 0) << "the fixture has no pixel of alpha 1";
}

TEST(png_image, indexes_outside_the_payload_and_unknown_names_give_an_empty_image)
{
    for (int index : {-1, PAYLOAD_COUNT}) {
        SCOPED_TRACE("index " + std::to_string(index));
        expect_empty(png_image(index));
    }
    // Near misses of the real name rgb_8bit.png: no extension, a trailing dot, upper case and a
    // leading slash.
    for (const char *name : {"", "missing.png", "rgb_8bit", "rgb_8bit.png.", "RGB_8BIT.PNG", "/rgb_8bit.png"}) {
        SCOPED_TRACE(std::string("name \"") + name + "\"");
        expect_empty(png_image(name));
    }
}

TEST(png_image, broken_pngs_give_an_empty_image)
{
    // Each stops libpng at a different point: before, inside and after the header, in the
    // pixel data, and after all pixels were decoded.
    const char *const broken[] = {
        "empty.png",     "not_a_png.png",   "cut_in_header.png",
        "cut_short.png", "bad_crc_idat.png", "cut_before_iend.png",
    };
    for (const char *name : broken) {
        SCOPED_TRACE(name);
        int index = payload_find(name);
        // An unknown name gives an empty image as well, so a file absent from the payload would
        // pass here without ever reaching the decoder.
        ASSERT_GE(index, 0) << "not in the payload";
        expect_empty(png_image(name));
        expect_empty(png_image(index));
    }
}
