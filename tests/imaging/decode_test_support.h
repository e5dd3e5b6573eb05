// Shared by the decoder tests: fixture paths, temporary files and reading a pixel back whatever
// the bitmap's depth.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/toolkit.h"
#include "tests/common/platform.h"
#include "tests/common/temp_dir.h"

struct Bgra {
  int b = 0;
  int g = 0;
  int r = 0;
  int a = 255;
};

inline Bgra pixelAt(const ToolkitBitmap& bitmap, int x, int y) {
  const std::uint8_t* row = bitmap.row(y);
  switch (bitmap.bitsPerPixel()) {
    case 1: {
      const PaletteEntry& e = bitmap.palette()[(row[x / 8] >> (7 - x % 8)) & 1];
      return {e.blue, e.green, e.red, 255};
    }
    case 8: {
      const PaletteEntry& e = bitmap.palette()[row[x]];
      return {e.blue, e.green, e.red, 255};
    }
    case 24:
      return {row[3 * x], row[3 * x + 1], row[3 * x + 2], 255};
    default:
      return {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
  }
}

// The same size, depth, alpha and resolution, and every byte of every row the same.
inline void expectSamePixels(const ToolkitBitmap& actual, const ToolkitBitmap& expected) {
  ASSERT_EQ(bitmapSize(actual), bitmapSize(expected));
  EXPECT_EQ(actual.bitsPerPixel(), expected.bitsPerPixel());
  EXPECT_EQ(actual.hasAlpha(), expected.hasAlpha());
  EXPECT_EQ(actual.resolution(), expected.resolution());
  ASSERT_EQ(actual.rowBytes(), expected.rowBytes());
  for (int y = 0; y < actual.height(); ++y) {
    ASSERT_TRUE(std::equal(actual.row(y), actual.row(y) + actual.rowBytes(), expected.row(y)))
        << "row " << y;
  }
}

inline std::string fixturePath(const std::string& name) {
  return std::string(QUENDREL_TEST_DATA_DIR) + "/images/" + name;
}

inline std::vector<std::uint8_t> readFixture(const std::string& name) {
  std::ifstream in(fixturePath(name), std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file in a fresh temporary folder, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::vector<std::uint8_t>& bytes, const std::string& name = "picture")
      : path_(dir_.write(name, bytes)) {}
  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
};

// Little-endian and big-endian writers for byte-literal fixtures.
inline void putLe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}
inline void putBe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

// corner.jpg is 24 x 16, white, with a red 8 x 8 block in its top-left corner. The APP1 segment
// goes right after the start-of-image marker.
inline std::vector<std::uint8_t> withOrientation(int orientation, bool bigEndian) {
  std::vector<std::uint8_t> tiff;
  auto put16 = [&](std::uint32_t v) { bigEndian ? putBe(tiff, v, 2) : putLe(tiff, v, 2); };
  auto put32 = [&](std::uint32_t v) { bigEndian ? putBe(tiff, v, 4) : putLe(tiff, v, 4); };
  tiff.push_back(bigEndian ? 'M' : 'I');
  tiff.push_back(bigEndian ? 'M' : 'I');
  put16(42);
  put32(8);       // IFD0 right after the header
  put16(2);       // two entries
  put16(0x010F);  // Make, ASCII, 4 bytes "Cam\0" in place: an entry before the one we want
  put16(2);
  put32(4);
  tiff.insert(tiff.end(), {'C', 'a', 'm', 0});
  put16(0x0112);  // Orientation, SHORT, one value, left-justified in the value field
  put16(3);
  put32(1);
  put16(static_cast<std::uint32_t>(orientation));
  put16(0);
  put32(0);  // no next IFD

  std::vector<std::uint8_t> app1 = {0xFF, 0xE1};
  putBe(app1, 2 + 6 + tiff.size(), 2);  // segment length counts itself
  app1.insert(app1.end(), {'E', 'x', 'i', 'f', 0, 0});
  app1.insert(app1.end(), tiff.begin(), tiff.end());

  std::vector<std::uint8_t> jpeg = readFixture("corner.jpg");
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}
