// Big-endian numbers as every Palm OS database file stores them.
#pragma once

#include <cstdint>

// The unsigned value of the n bytes at bytes (1 <= n <= 4), the first byte most significant.
std::uint32_t readBigEndian(const std::uint8_t* bytes, int n);

// Stores the low n bytes of value (1 <= n <= 4) at bytes, most significant first.
void writeBigEndian(std::uint8_t* bytes, int n, std::uint32_t value);
