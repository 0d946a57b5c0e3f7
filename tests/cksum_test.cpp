// The checksum agrees with the POSIX cksum utility, whatever the length and however it is fed.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>

#include "recognize/recognize.h"

static std::string pseudo_random_bytes(size_t count, unsigned seed)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; i++) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = (char)(seed >> 16);
    }
    return bytes;
}

// Lengths chosen for the number of length bytes the final step feeds: none, 1, 2, 3 and 4.
// The sums are what the cksum utility prints for these bytes (checked again below where it exists).
struct known_sum {
    size_t length;
    uint32_t sum;
};
static const known_sum known_sums[] = {
    {0, 4294967295u},     {1, 1438112473u},     {255, 819265488u},    {256, 314751788u},
    {40000, 2605455275u}, {65535, 372496224u},  {65536, 2436123970u}, {16777216, 454531689u},
};

static uint32_t our_cksum(const std::string &bytes)
{
    return posix_cksum(bytes.data(), bytes.size());
}

TEST(cksum, gives_the_utility_sums)
{
    for (const known_sum &known : known_sums) {
        SCOPED_TRACE(known.length);
        EXPECT_EQ(known.sum, our_cksum(pseudo_random_bytes(known.length, 7)));
    }
}

#ifndef _WIN32
#include <unistd.h>

static uint32_t utility_cksum(const std::string &bytes)
{
    char path[] = "/tmp/vantorix_cksum_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_EQ((ssize_t)bytes.size(), write(fd, bytes.data(), bytes.size()));
    close(fd);
    std::string command = std::string("cksum < ") + path;
    FILE *pipe = popen(command.c_str(), "r");
    unsigned long sum = 0;
    EXPECT_EQ(1, fscanf(pipe, "%lu", &sum));
    pclose(pipe);
    unlink(path);
    return (uint32_t)sum;
}

TEST(cksum, known_sums_are_the_cksum_utility_s)
{
    for (const known_sum &known : known_sums) {
        SCOPED_TRACE(known.length);
        EXPECT_EQ(known.sum, utility_cksum(pseudo_random_bytes(known.length, 7)));
    }
}
#endif

TEST(cksum, fed_in_pieces_equals_fed_at_once)
{
    std::string bytes = pseudo_random_bytes(40000, 3);
    const unsigned char *data = (const unsigned char *)bytes.data();
    uint32_t whole = cksum_add(0, data, bytes.size());
    uint32_t pieces = 0;
    for (size_t at = 0; at < bytes.size(); at += 772)
        pieces = cksum_add(pieces, data + at, std::min<size_t>(772, bytes.size() - at));
    EXPECT_EQ(whole, pieces);
}
