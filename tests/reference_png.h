// A second PNG decoder, libpng's simplified reader, to hold the installer's own against.
#pragma once
#include <stddef.h>
#include <string>
#include <vector>

// Decodes a whole PNG in memory to 8-bit samples with the given number of channels (1 gray,
// 2 gray and alpha, 3 RGB, 4 RGBA), rows top to bottom, packed. Returns 0, or -1 with
// libpng's message in *message and *pixels empty.
int reference_png_decode(const unsigned char *data, size_t size, int channels, int *width, int *height,
                         std::vector<unsigned char> *pixels, std::string *message);
