// Big-endian numbers, the byte order of Palm OS databases.
#include "photodb/byte_order.h"

std::uint32_t readBigEndian(const std::uint8_t* bytes, int n) {
  std::uint32_t value = 0;
  for (int i = 0; i < n; ++i) {
    value = (value << 8) | bytes[i];
  }
  return value;
}

void writeBigEndian(std::uint8_t* bytes, int n, std::uint32_t value) {
  for (int i = n - 1; i >= 0; --i) {
    bytes[i] = static_cast<std::uint8_t>(value & 0xFF);
    value >>= 8;
  }
}
