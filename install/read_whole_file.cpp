// Reading a whole file, and the checksum the record keeps of one.
#include <errno.h>
#include <stdio.h>

#include "install/install.h"
#include "recognize/recognize.h"

int read_whole_file(const char *path, std::string &bytes)
{
    bytes.clear();
    FILE *file = fopen(path, "rb");
    if (file == NULL)
        return -1;
    char buffer[65536];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, count);
    int cause = ferror(file) != 0 ? EIO : 0;
    fclose(file);
    errno = cause;
    return cause == 0 ? 0 : -1;
}

unsigned long bytes_cksum(const std::string &bytes)
{
    uint32_t sum = cksum_add(0, (const unsigned char *)bytes.data(), bytes.size());
    return cksum_final(sum, (uint32_t)bytes.size());
}
