// POSIX cksum: CRC-32 with polynomial 0x04C11DB7, most significant bit first, length appended.
#include "recognize/recognize.h"

namespace {

// entry[0] is the utility's table; entry[k][i] is the CRC of byte i followed by k zero bytes, so
// that eight bytes take eight lookups and one step instead of eight.
struct crc_tables {
    uint32_t entry[8][256];
    constexpr crc_tables() : entry()
    {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t value = i << 24;
            for (int bit = 0; bit < 8; bit++)
                value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
            entry[0][i] = value;
        }
        for (int k = 1; k < 8; k++)
            for (uint32_t i = 0; i < 256; i++)
                entry[k][i] = (entry[k - 1][i] << 8) ^ entry[0][entry[k - 1][i] >> 24];
    }
};

}

static constexpr crc_tables cksum_tables;

static uint32_t cksum_byte(uint32_t value, unsigned char byte)
{
    return (value << 8) ^ cksum_tables.entry[0][(value >> 24) ^ byte];
}

uint32_t cksum_add(uint32_t value, const unsigned char *bytes, size_t count)
{
    const uint32_t(*t)[256] = cksum_tables.entry;
    for (; count >= 8; bytes += 8, count -= 8) {
        uint32_t high =
            value ^ ((uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3]);
        value = t[7][high >> 24] ^ t[6][(high >> 16) & 0xFF] ^ t[5][(high >> 8) & 0xFF] ^ t[4][high & 0xFF] ^
                t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
    }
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
