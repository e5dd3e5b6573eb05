// Shared by the decoder tests: fixture paths, temporary files and reading a pixel back whatever
// the bitmap's depth.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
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
