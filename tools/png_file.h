// Saving RGB pixels as a PNG file, for the screenshot tools.
#pragma once

// rgb holds height rows of width pixels, three bytes each. Returns 0, or -1 with a message on stderr.
int write_rgb_png(const char *path, int width, int height, const unsigned char *rgb);
