// Cropping a bitmap: the rectangle kept at every depth, and rectangles refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "imaging/toolkit.h"

namespace {

// These tests cut rectangles out of random bitmaps with cropBitmapInto and compare each remaining
// pixel with the one at the shifted position in the uncropped picture. The random seed depends
// only on the depth, so calling this again with the same size and depth rebuilds an identical
// bitmap. The tests use that to keep a reference beside a bitmap cropped in place, and to show
// that a separate source was not modified. Rectangles that are empty or reach outside must be
// refused and leave the size as it was.
ToolkitBitmap randomBitmap(int width, int height, int bits) {
  ToolkitBitmap bitmap;
  createBitmap(bitmap, width, height, bits, bits == 32, {1000, 2000});
  std::mt19937 random(static_cast<unsigned>(bits));
  for (std::uint8_t& byte : bitmap.pixels()) {
    byte = static_cast<std::uint8_t>(random());
  }
  if (bits <= 8) {
    std::vector<PaletteEntry> palette(256);
    for (PaletteEntry& e : palette) {
      e.red = static_cast<std::uint8_t>(random());
    }
    setPalette(bitmap, palette);
  }
  return bitmap;
}

// The pixel at x, y as its bytes (one bit as a byte for 1-bit bitmaps).
std::vector<std::uint8_t> pixelAt(const ToolkitBitmap& bitmap, int x, int y) {
  if (bitmap.bitsPerPixel() == 1) {
    return {static_cast<std::uint8_t>((bitmap.row(y)[x / 8] >> (7 - x % 8)) & 1)};
  }
  const int bytes = bitmap.bitsPerPixel() / 8;
  const std::uint8_t* p = bitmap.row(y) + x * bytes;
  // For 32-bit bitmaps this includes the alpha byte, so a crop that lost alpha would fail the
  // pixel comparison.
  return {p, p + bytes};
}

// Right and bottom are exclusive, so the size is right - left by bottom - top. In the 29 x 7
// picture, 28, 6 to 29, 7 keeps just the bottom right pixel.
struct CropCase {
  int bits;
  int left, top, right, bottom;
};

void PrintTo(const CropCase& c, std::ostream* os) {
  *os << c.bits << " bits, " << c.left << "," << c.top << " to " << c.right << "," << c.bottom;
}

class Crop : public ::testing::TestWithParam<CropCase> {};

TEST_P(Crop, KeepsTheColumnsAndRowsInsideTheRectangle) {
  const CropCase& c = GetParam();
  const ToolkitBitmap original = randomBitmap(29, 7, c.bits);
  ToolkitBitmap bitmap = randomBitmap(29, 7, c.bits);
  // Source and destination are the same object here, so the crop must not overwrite pixels it
  // still has to read.
  cropBitmapInto(bitmap, bitmap, c.left, c.top, c.right, c.bottom);
  ASSERT_EQ(bitmapSize(bitmap), (BitmapSize{c.right - c.left, c.bottom - c.top}));
  EXPECT_EQ(bitmap.bitsPerPixel(), c.bits);
  EXPECT_EQ(bitmap.palette(), original.palette());
  EXPECT_EQ(bitmap.hasAlpha(), original.hasAlpha());
  EXPECT_EQ(bitmap.resolution(), original.resolution());
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      ASSERT_EQ(pixelAt(bitmap, x, y), pixelAt(original, x + c.left, y + c.top)) << x << "," << y;
    }
  }
  if (c.bits == 1 && bitmap.width() % 8 != 0) {
    // A crop 10 pixels wide uses 2 bits of its last byte, so spare is 6 and the mask is 0x3F,
    // covering the low bits after the last pixel.
    const int spare = 8 - bitmap.width() % 8;
    for (int y = 0; y < bitmap.height(); ++y) {
      EXPECT_EQ(bitmap.row(y)[bitmap.rowBytes() - 1] & ((1 << spare) - 1), 0)
          << "bits past the right edge are clear";
    }
  }
  // The same crop from a bitmap that stays, into another one.
  ToolkitBitmap into = randomBitmap(3, 3, 8);
  cropBitmapInto(original, into, c.left, c.top, c.right, c.bottom);
  EXPECT_EQ(bitmapSize(into), bitmapSize(bitmap));
  EXPECT_EQ(into.bitsPerPixel(), c.bits);
  EXPECT_EQ(into.palette(), bitmap.palette());
  EXPECT_EQ(into.hasAlpha(), bitmap.hasAlpha());
  EXPECT_TRUE(std::ranges::equal(into.pixels(), bitmap.pixels()));
  const ToolkitBitmap again = randomBitmap(29, 7, c.bits);
  EXPECT_TRUE(std::ranges::equal(original.pixels(), again.pixels())) << "the source is untouched";
}

INSTANTIATE_TEST_SUITE_P(Rectangles, Crop,
                         ::testing::Values(CropCase{32, 3, 1, 20, 6}, CropCase{24, 0, 0, 29, 7},
                                           CropCase{8, 28, 6, 29, 7},
                                           CropCase{1, 3, 2, 13, 5},  // bits across bytes
                                           CropCase{1, 8, 0, 24, 7},  // on byte boundaries
                                           CropCase{1, 7, 0, 29, 1}, CropCase{1, 0, 0, 1, 1}));

TEST(CropBitmap, RefusesARectangleOutsideOrEmpty) {
  ToolkitBitmap bitmap = randomBitmap(10, 10, 32);
  // In order: left and top below zero, right and bottom one past the 10 x 10 picture, zero width,
  // and right less than left.
  const CropCase bad[] = {{32, -1, 0, 5, 5}, {32, 0, -1, 5, 5}, {32, 0, 0, 11, 5},
                          {32, 0, 0, 5, 11}, {32, 5, 0, 5, 5},  {32, 6, 0, 5, 5}};
  for (const CropCase& c : bad) {
    try {
      cropBitmapInto(bitmap, bitmap, c.left, c.top, c.right, c.bottom);
      ADD_FAILURE() << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    } catch (const PLTextException& e) {
      EXPECT_EQ(e.code(), kToolkitErrArgument);
    }
  }
  EXPECT_EQ(bitmapSize(bitmap), (BitmapSize{10, 10}));
}

}  // namespace
