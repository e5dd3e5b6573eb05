// Creating bitmaps: sizes, row lengths, palettes and refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include "imaging/toolkit.h"

// Checks the layout that createBitmap gives at each accepted depth, its refusal of unsupported
// input, and that a refusal leaves the bitmap untouched. A large bitmap is then followed through
// copying and swapping, where contents must survive as well as size.
TEST(CreateBitmap, RowsArePackedToTheDepth) {
  struct Case {
    int bits;
    std::size_t rowBytes;
    std::size_t paletteSize;
  };
  // Nine pixels make the rounding visible: 9 bits need 2 bytes, and 24-bit rows stay at 27 bytes
  // without padding to a multiple of four.
  for (const Case& c : {Case{1, 2, 2}, Case{8, 9, 256}, Case{24, 27, 0}, Case{32, 36, 0}}) {
    ToolkitBitmap bitmap;
    createBitmap(bitmap, 9, 3, c.bits, false, {});
    EXPECT_EQ(bitmap.rowBytes(), c.rowBytes) << c.bits;
    EXPECT_EQ(bitmap.palette().size(), c.paletteSize) << c.bits;
    EXPECT_EQ(bitmap.pixels().size(), c.rowBytes * 3) << c.bits;
    EXPECT_EQ(bitmapSize(bitmap), (BitmapSize{9, 3}));
  }
}

TEST(CreateBitmap, RefusesTooManyPixelsBeforeAllocating) {
  ToolkitBitmap bitmap;
  createBitmap(bitmap, 2, 2, 32, false, {});
  try {
    // One row more than 2^28 pixels: 32768 x 8193.
    createBitmap(bitmap, 1 << 15, (1 << 13) + 1, 32, false, {});
    FAIL() << "no exception";
  } catch (const PLTextException& e) {
    EXPECT_EQ(e.code(), kToolkitErrNoMemory);
  }
  EXPECT_EQ(bitmapSize(bitmap), (BitmapSize{2, 2})) << "a failed create keeps the old bitmap";
}

TEST(CreateBitmap, RefusesOddDepths) {
  ToolkitBitmap bitmap;
  EXPECT_THROW(createBitmap(bitmap, 1, 1, 16, false, {}), PLTextException);
  EXPECT_THROW(createBitmap(bitmap, -1, 1, 8, false, {}), PLTextException);
}

TEST(CreateBitmap, LargeBitmapsStartZeroedAndCopyWhole) {
  // Past a couple of megabytes pixel memory comes from a different allocation path.
  ToolkitBitmap large;
  createBitmap(large, 1500, 1000, 32, false, {});
  ASSERT_EQ(large.pixels().size(), 1500u * 1000u * 4u);
  EXPECT_TRUE(std::all_of(large.pixels().begin(), large.pixels().end(),
                          [](std::uint8_t byte) { return byte == 0; }));
  // The odd step spreads the marks over different channels and columns, so misplaced rows would
  // show in the comparison.
  for (std::size_t i = 0; i < large.pixels().size(); i += 4093) {
    large.pixels()[i] = static_cast<std::uint8_t>(i);
  }
  ToolkitBitmap copy;
  copyBitmap(copy, large, 0);
  EXPECT_TRUE(std::equal(copy.pixels().begin(), copy.pixels().end(), large.pixels().begin(),
                         large.pixels().end()));
  ToolkitBitmap small;
  createBitmap(small, 3, 3, 8, false, {});
  swapBitmaps(small, large);
  EXPECT_EQ(bitmapSize(small), (BitmapSize{1500, 1000}));
  // The mark written at index 4093 is its low byte, 253, and must have moved with the pixels.
  EXPECT_EQ(small.pixels()[4093], static_cast<std::uint8_t>(4093));
}
