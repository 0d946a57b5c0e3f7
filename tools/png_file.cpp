// Writing an 8-bit RGB PNG with libpng.
#include <png.h>
#include <stdio.h>

#include "tools/png_file.h"

// Writes the rows top to bottom through libpng and, when libpng fails on the way, removes the
// partial file.
int write_rgb_png(const char *path, int width, int height, const unsigned char *rgb)
{
    FILE *file = fopen(path, "wb");
    if (file == NULL) {
        perror(path);
        return -1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png != NULL ? png_create_info_struct(png) : NULL;
    // With no error callbacks given, libpng reports a failure in the calls below by jumping back
    // here, so this branch cleans up for them as well as for a failed creation. It must be set
    // before the first of them.
    if (info == NULL || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != NULL ? &info : NULL);
        fclose(file);
        remove(path);
        fprintf(stderr, "%s: cannot write the PNG\n", path);
        return -1;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++)
        png_write_row(png, rgb + (size_t)y * width * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (fclose(file) != 0) {
        perror(path);
        return -1;
    }
    return 0;
}
