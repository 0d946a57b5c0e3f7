// POSIX cksum: CRC-32 with polynomial 0x04C11DB7, most significant bit first, length appended.
#include "recognize/recognize.h"

namespace {

struct crc_table {
    uint32_t entry[256];
    constexpr crc_table() : entry()
    {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t value = i << 24;
            for (int bit = 0; bit < 8; bit++)
                value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
            entry[i] = value;
        }
    }
};

}

static constexpr crc_table cksum_table;

static uint32_t cksum_byte(uint32_t value, unsigned char byte)
{
    return (value << 8) ^ cksum_table.entry[(value >> 24) ^ byte];
}

uint32_t cksum_add(uint32_t value, const unsigned char *bytes, size_t count)
{
    for (size_t i = 0; i < count; i++)
        value = cksum_byte(value, bytes[i]);
    return value;
}

uint32_t cksum_final(uint32_t value, uint32_t length)
{
    // The length goes in least significant byte first, only as many bytes as it needs.
    while (length != 0) {
        value = cksum_byte(value, (unsigned char)(length & 0xFF));
        length >>= 8;
    }
    return ~value;
}

uint32_t posix_cksum(const void *bytes, size_t size)
{
    return cksum_final(cksum_add(0, (const unsigned char *)bytes, size), (uint32_t)size);
}
