// Recognising a supported Arduino release in a folder, and the checksum its tests use.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The POSIX cksum: feed bytes with cksum_add from a running value of 0,
// then cksum_final with the total length gives the utility's first number.
uint32_t cksum_add(uint32_t value, const unsigned char *bytes, size_t count);
uint32_t cksum_final(uint32_t value, uint32_t length);
