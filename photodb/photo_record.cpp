// The Tbmp record of a photo: its bitmap header, byte order and packed pixels.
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
      // Bit 0 moves to bit 7 and so on: 0x02 becomes 0x40, which puts flag 1 at 0x4000 in the
      // file's word.
      reversed |= ((i >> bit) & 1u) << (7 - bit);
    }
    table[i] = static_cast<std::uint8_t>(reversed);
  }
  return table;
}();

// Replaces the host-order 16-bit word at bytes by its big-endian form.
void wordToBigEndian(std::uint8_t* bytes) {
  // Goes through memcpy because bytes need not be aligned for a 16-bit read.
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
  // A copy, so the colour table test sees the flags in host order; in mirrored bytes flag 1 sits
  // in another bit.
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
  // Multiplied in 64 bits so that 65536 × 65536 is refused instead of wrapping to 0.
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

bool readBitmapHeader(const std::uint8_t* record, std::uint32_t length, BitmapHeader& header) {
  if (length < kBitmapHeaderSize) {
    return false;
  }
  const auto word = [record](std::size_t offset) {
    return static_cast<std::uint16_t>(readBigEndian(record + offset, 2));
  };
  header.width = word(offsetof(BitmapHeader, width));
  header.height = word(offsetof(BitmapHeader, height));
  header.rowBytes = word(offsetof(BitmapHeader, rowBytes));
  header.flags[0] = reverseBits(record[offsetof(BitmapHeader, flags)]);
  header.flags[1] = reverseBits(record[offsetof(BitmapHeader, flags) + 1]);
  header.pixelSize = record[offsetof(BitmapHeader, pixelSize)];
  header.version = record[offsetof(BitmapHeader, version)];
  header.nextDepthOffset = word(offsetof(BitmapHeader, nextDepthOffset));
  header.transparentIndex = record[offsetof(BitmapHeader, transparentIndex)];
  header.compressionType = record[offsetof(BitmapHeader, compressionType)];
  std::memcpy(&header.reserved, record + offsetof(BitmapHeader, reserved), sizeof header.reserved);
  return true;
}

bool isReadableBitmap(const BitmapHeader& header, std::uint32_t length) {
  // The product is widened first, since two 16-bit fields multiply as int and 65535 × 65535
  // overflows it. A 160 × 160 picture without row gaps needs 16 + 25600 = 25616 bytes; one byte
  // less is refused.
  return header.width != 0 && header.height != 0 && header.pixelSize == kPhotoPixelSize &&
         header.compressionType == 0 && header.rowBytes >= header.width &&
         kBitmapHeaderSize + std::uint64_t{header.rowBytes} * header.height <= length;
}
