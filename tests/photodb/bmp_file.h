// Builds indexed BMP files field by field for the reader's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BmpSpec {
  std::string signature = "BM";
  std::uint32_t headerSize = 40;
  std::int32_t width = 4;
  std::int32_t height = 3;
  std::uint16_t planes = 1;
  std::uint16_t bitsPerPixel = 8;
  std::uint32_t compression = 0;
  std::uint32_t colorsUsed = 0;
  std::uint32_t tableEntries = 256;  // colour table entries actually stored
  std::int64_t pixelOffset = -1;     // -1: right after the stored table
  std::uint8_t padByte = 0xEE;
  std::int64_t cutTo = -1;  // -1: the whole file; otherwise its first cutTo bytes
};

inline void appendLe(std::vector<std::uint8_t>& bytes, int n, std::uint32_t value) {
  for (int i = 0; i < n; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

// The pixel value of column x in stored row r (r counts from the first stored row).
inline std::uint8_t bmpPixel(std::int32_t x, std::int32_t r) {
  return static_cast<std::uint8_t>(x * 3 + r * 17 + 1);
}

inline std::vector<std::uint8_t> makeBmp(const BmpSpec& spec) {
  const std::uint32_t tableBytes = 4 * spec.tableEntries;
  const std::uint32_t offset =
      spec.pixelOffset >= 0 ? static_cast<std::uint32_t>(spec.pixelOffset) : 54 + tableBytes;
  std::vector<std::uint8_t> bytes;
  bytes.push_back(static_cast<std::uint8_t>(spec.signature[0]));
  bytes.push_back(static_cast<std::uint8_t>(spec.signature[1]));
  appendLe(bytes, 4, 0);  // file size: not used
  appendLe(bytes, 2, 0);
  appendLe(bytes, 2, 0);
  appendLe(bytes, 4, offset);
  appendLe(bytes, 4, spec.headerSize);
  appendLe(bytes, 4, static_cast<std::uint32_t>(spec.width));
  appendLe(bytes, 4, static_cast<std::uint32_t>(spec.height));
  appendLe(bytes, 2, spec.planes);
  appendLe(bytes, 2, spec.bitsPerPixel);
  appendLe(bytes, 4, spec.compression);
  appendLe(bytes, 4, 0);     // image size
  appendLe(bytes, 4, 2835);  // resolution
  appendLe(bytes, 4, 2835);
  appendLe(bytes, 4, spec.colorsUsed);
  appendLe(bytes, 4, 0);  // important colours
  for (std::uint32_t i = 0; i < spec.tableEntries; ++i) {
    appendLe(bytes, 4, 0x00102030u + i);
  }
  bytes.resize(offset, 0);
  if (spec.width > 0 && spec.height > 0) {
    const std::int32_t padding = (4 - spec.width % 4) % 4;
    for (std::int32_t r = 0; r < spec.height; ++r) {
      for (std::int32_t x = 0; x < spec.width; ++x) {
        bytes.push_back(bmpPixel(x, r));
      }
      bytes.insert(bytes.end(), static_cast<std::size_t>(padding), spec.padByte);
    }
  }
  if (spec.cutTo >= 0) {
    bytes.resize(static_cast<std::size_t>(spec.cutTo));
  }
  return bytes;
}
