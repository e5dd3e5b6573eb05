#include "photodb/photo_record.h"

#include <array>
#include <cstring>

#include "photodb/byte_order.h"
#include "support/memory.h"

namespace {

constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned reversed = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      reversed |= ((i >> bit) & 1u) << (7 - bit);
    }
    table[i] = static_cast<std::uint8_t>(reversed);
  }
  return table;
}();

// Replaces the host-order 16-bit word at bytes by its big-endian form.
void wordToBigEndian(std::uint8_t* bytes) {
  std::uint16_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  writeBigEndian(bytes, 2, value);
}

}  // namespace

std::uint8_t reverseBits(std::uint8_t byte) {
  return kReversedBits[byte];
}

void bitmapHeaderToFileOrder(std::uint8_t* record) {
  BitmapHeader header;
  std::memcpy(&header, record, sizeof header);
  if (bitmapFlag(header, kBitmapFlagColorTable)) {
    wordToBigEndian(record + kBitmapHeaderSize);
  }
  wordToBigEndian(record + offsetof(BitmapHeader, width));
  wordToBigEndian(record + offsetof(BitmapHeader, height));
  wordToBigEndian(record + offsetof(BitmapHeader, rowBytes));
  std::uint8_t* flags = record + offsetof(BitmapHeader, flags);
  flags[0] = reverseBits(flags[0]);
  flags[1] = reverseBits(flags[1]);
  wordToBigEndian(record + offsetof(BitmapHeader, nextDepthOffset));
}

std::uint8_t* packPixels(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t size = std::uint64_t{width} * height;
  if (size > UINT32_MAX) {
    return nullptr;
  }
  auto* packed = static_cast<std::uint8_t*>(allocBlock(static_cast<std::uint32_t>(size)));
  if (packed != nullptr && size != 0) {
    std::memcpy(packed, pixels, size);
  }
  return packed;
}
