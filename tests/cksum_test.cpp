// The checksum agrees with the POSIX cksum utility, whatever the length and however it is fed.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <string>

#include "recognize/recognize.h"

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

static std::string pseudo_random_bytes(size_t count, unsigned seed)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; i++) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = (char)(seed >> 16);
    }
    return bytes;
}

TEST(cksum, agrees_with_the_cksum_utility)
{
    // Lengths chosen for the number of length bytes the final step feeds: none, 1, 2, 3 and 4.
    const size_t lengths[] = {0, 1, 255, 256, 40000, 65535, 65536, 16777216};
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        std::string bytes = pseudo_random_bytes(length, 7);
        uint32_t sum = cksum_final(cksum_add(0, (const unsigned char *)bytes.data(), length), (uint32_t)length);
        EXPECT_EQ(utility_cksum(bytes), sum);
    }
}

TEST(cksum, of_nothing_is_all_ones)
{
    EXPECT_EQ(4294967295u, cksum_final(0, 0));
}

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
