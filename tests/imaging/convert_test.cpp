// Copying a bitmap to another depth: exact copies, widening and refusals.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "imaging/toolkit.h"

namespace {

// A bitmap of random pixels and, for 1 and 8 bits, a random palette.
ToolkitBitmap randomBitmap(int width, int height, int bits, bool hasAlpha = false) {
  ToolkitBitmap bitmap;
  createBitmap(bitmap, width, height, bits, hasAlpha, {3780, 2835});
  // The seed depends only on depth and width, so equal arguments give equal bitmaps.
  // DestinationMayBeTheSource relies on this to get a second copy of its source.
  std::mt19937 random(static_cast<unsigned>(bits * 1000 + width));
  for (std::uint8_t& byte : bitmap.pixels()) {
    byte = static_cast<std::uint8_t>(random());
  }
  if (bits <= 8) {
    std::vector<PaletteEntry> palette(256);
    for (PaletteEntry& e : palette) {
      // The spare byte is random too, so a conversion that took it for alpha would not give the
      // constant 255 that Widen expects.
      e = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
           static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
    }
    setPalette(bitmap, palette);
  }
  return bitmap;
}

// Gives the palette index of a pixel, for 1-bit and 8-bit bitmaps only. In a 1-bit row the
// leftmost pixel is the highest bit: x = 9 is in byte 1, shifted right by 6.
int indexAt(const ToolkitBitmap& bitmap, int x, int y) {
  if (bitmap.bitsPerPixel() == 8) {
    return bitmap.row(y)[x];
  }
  return (bitmap.row(y)[x / 8] >> (7 - x % 8)) & 1;
}

struct CopyCase {
  int bits;
  int depth;  // 0: the source's own
};

void PrintTo(const CopyCase& c, std::ostream* os) {
  *os << c.bits << " to " << c.depth;
}

class ExactCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(ExactCopy, KeepsEverything) {
  const CopyCase& c = GetParam();
  // Thirteen 1-bit pixels leave three bits of the second byte unused. They are random as well, and
  // the comparison of whole rows below includes them.
  const ToolkitBitmap source = randomBitmap(13, 5, c.bits, c.bits == 32);
  ToolkitBitmap copy;
  // The destination starts with another size, depth and resolution, so anything the copy failed to
  // replace would show.
  createBitmap(copy, 1, 1, 24, false, {});
  copyBitmap(copy, source, c.depth);
  EXPECT_EQ(copy.bitsPerPixel(), c.bits);
  EXPECT_EQ(bitmapSize(copy), bitmapSize(source));
  EXPECT_EQ(copy.hasAlpha(), source.hasAlpha());
  EXPECT_EQ(copy.resolution(), source.resolution());
  EXPECT_EQ(copy.palette(), source.palette());
  // Passing both end iterators makes a difference in length count as unequal, instead of reading
  // past the shorter range.
  EXPECT_TRUE(std::equal(copy.pixels().begin(), copy.pixels().end(), source.pixels().begin(),
                         source.pixels().end()));
}

// Depth 0 and the source's own depth must give the same exact copy, so each depth is tried both
// ways.
INSTANTIATE_TEST_SUITE_P(AllDepths, ExactCopy,
                         ::testing::Values(CopyCase{1, 0}, CopyCase{8, 0}, CopyCase{24, 0},
                                           CopyCase{32, 0}, CopyCase{1, 1}, CopyCase{8, 8},
                                           CopyCase{24, 24}, CopyCase{32, 32}));

class Widen : public ::testing::TestWithParam<CopyCase> {};

// Indexed pixels become their palette entry (the entry's spare byte is not alpha); 24-bit pixels
// gain an opaque alpha; 32 to 24 drops it.
TEST_P(Widen, TakesEachPixelThroughItsPalette) {
  const CopyCase& c = GetParam();
  const ToolkitBitmap source = randomBitmap(11, 4, c.bits, c.bits == 32);
  ToolkitBitmap result;
  copyBitmap(result, source, c.depth);
  ASSERT_EQ(result.bitsPerPixel(), c.depth);
  ASSERT_EQ(bitmapSize(result), bitmapSize(source));
  EXPECT_TRUE(result.palette().empty());
  // Widened pixels carry an alpha byte of 255, yet the bitmap is not marked as having alpha. The
  // 32-bit source is marked, so going to 24 bits must also clear the mark.
  EXPECT_FALSE(result.hasAlpha());
  EXPECT_EQ(result.resolution(), source.resolution());
  const int outBytes = c.depth / 8;
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); ++x) {
      std::vector<std::uint8_t> expected;
      if (c.bits <= 8) {
        const PaletteEntry& e = source.palette()[static_cast<std::size_t>(indexAt(source, x, y))];
        // This reads the palette directly instead of calling the toolkit's conversion, so the
        // expected value is worked out independently.
        expected = {e.blue, e.green, e.red, 255};
      } else {
        const std::uint8_t* p = source.row(y) + x * (c.bits / 8);
        expected = {p[0], p[1], p[2], 255};
      }
      // The expected pixel is built with four bytes; for a 24-bit result this cuts it to three and
      // drops the 255.
      expected.resize(static_cast<std::size_t>(outBytes));
      const std::uint8_t* q = result.row(y) + x * outBytes;
      ASSERT_EQ(std::vector<std::uint8_t>(q, q + outBytes), expected) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Conversions, Widen,
                         ::testing::Values(CopyCase{8, 32}, CopyCase{1, 32}, CopyCase{24, 32},
                                           CopyCase{32, 24}, CopyCase{8, 24}, CopyCase{1, 24}));

TEST(CopyBitmap, OneBitUsesEntryOneForASetBit) {
  ToolkitBitmap mask;
  createBitmap(mask, 10, 1, 1, false, {});
  const PaletteEntry colours[2] = {{10, 20, 30, 0}, {200, 210, 220, 0}};
  setPalette(mask, colours);
  // The highest bit is the leftmost pixel, so this byte sets pixels 0 and 7. The next byte sets
  // its second bit, which is pixel 8 + 1 = 9.
  mask.row(0)[0] = 0b10000001;
  mask.row(0)[1] = 0b01000000;
  ToolkitBitmap wide;
  copyBitmap(wide, mask, 32);
  const std::uint8_t set[4] = {200, 210, 220, 255};
  const std::uint8_t clear[4] = {10, 20, 30, 255};
  for (int x = 0; x < 10; ++x) {
    const bool isSet = x == 0 || x == 7 || x == 9;
    // Both colours are tested at each pixel, so a pixel matching neither fails as well as one with
    // the wrong entry.
    EXPECT_TRUE(std::equal(set, set + 4, wide.row(0) + x * 4) == isSet) << x;
    EXPECT_TRUE(std::equal(clear, clear + 4, wide.row(0) + x * 4) == !isSet) << x;
  }
}

TEST(CopyBitmap, OneBitWithoutColoursOfItsOwnIsBlackAndWhite) {
  ToolkitBitmap mask;
  createBitmap(mask, 2, 1, 1, false, {});
  // Pixel 0 is clear and must come out black; pixel 1 is set and must come out white. No palette
  // is set before the copy.
  mask.row(0)[0] = 0b01000000;
  ToolkitBitmap wide;
  copyBitmap(wide, mask, 32);
  const std::vector<std::uint8_t> expected = {0, 0, 0, 255, 255, 255, 255, 255};
  EXPECT_EQ(std::vector<std::uint8_t>(wide.pixels().begin(), wide.pixels().end()), expected);
}

TEST(CopyBitmap, DestinationMayBeTheSource) {
  ToolkitBitmap bitmap = randomBitmap(7, 3, 8);
  // The in-place copy overwrites its source, so the reference is generated again from the same
  // seed and converted into a separate bitmap.
  const ToolkitBitmap original = randomBitmap(7, 3, 8);
  copyBitmap(bitmap, bitmap, 32);
  ToolkitBitmap expected;
  copyBitmap(expected, original, 32);
  ASSERT_EQ(bitmap.bitsPerPixel(), 32);
  EXPECT_TRUE(std::equal(bitmap.pixels().begin(), bitmap.pixels().end(), expected.pixels().begin(),
                         expected.pixels().end()));
  // Depth 0 on the same object asks for a copy onto itself at the current depth, which must not
  // lose or change the pixels.
  copyBitmap(bitmap, bitmap, 0);
  EXPECT_TRUE(std::equal(bitmap.pixels().begin(), bitmap.pixels().end(), expected.pixels().begin(),
                         expected.pixels().end()));
}

// The cases cover reducing to fewer colours, the unsupported depth 16, and -1, which must not be
// taken for the 0 that means the source's own depth.
TEST(CopyBitmap, RefusesConversionsItDoesNotMake) {
  for (const CopyCase& c :
       {CopyCase{32, 8}, CopyCase{24, 8}, CopyCase{8, 1}, CopyCase{32, 16}, CopyCase{24, -1}}) {
    const ToolkitBitmap source = randomBitmap(4, 4, c.bits);
    ToolkitBitmap destination;
    // The 2 x 2 size differs from the 4 x 4 source, so a destination changed before the refusal
    // would be noticed.
    createBitmap(destination, 2, 2, 24, false, {});
    try {
      copyBitmap(destination, source, c.depth);
      ADD_FAILURE() << c.bits << " to " << c.depth;
    } catch (const PLTextException& e) {
      EXPECT_EQ(e.code(), kToolkitErrArgument);
    }
    EXPECT_EQ(bitmapSize(destination), (BitmapSize{2, 2})) << "destination left as it was";
  }
}

}  // namespace
