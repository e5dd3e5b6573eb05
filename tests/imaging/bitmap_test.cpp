#include <gtest/gtest.h>

#include "imaging/toolkit.h"

TEST(CreateBitmap, RowsArePackedToTheDepth) {
  struct Case {
    int bits;
    std::size_t rowBytes;
    std::size_t paletteSize;
  };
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
