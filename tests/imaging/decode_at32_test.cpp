// Decoding at 32 bits gives what decoding at the file's own depth and widening afterwards gives:
// the same size, alpha, resolution and pixels, whether the codec writes 32 bits itself (JPEG, PNG
// in colour or grey, WebP) or the picture is widened after (every other format).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include "imaging/toolkit.h"
#include "tests/imaging/decode_test_support.h"

namespace {

// These tests decode each picture twice, once at its own depth followed by copyBitmap to 32 bits,
// and once through decodeImageFileAt32, and require the same result. A case with a non-zero
// orientation decodes bytes made by withOrientation instead of the named fixture. A separate test
// makes the 32-bit decode fail, first through the caller's size check and then through a truncated
// file, and requires the existing bitmap to keep its size and depth.
struct At32Case {
  const char* file;
  int orientation = 0;  // non-zero: corner.jpg with this EXIF orientation instead of file
};

void PrintTo(const At32Case& c, std::ostream* os) {
  *os << c.file;
  if (c.orientation != 0) {
    *os << " turned by EXIF orientation " << c.orientation;
  }
}

class DecodeAt32 : public ::testing::TestWithParam<At32Case> {};

TEST_P(DecodeAt32, GivesTheFileDecodedThenWidened) {
  const At32Case& c = GetParam();
  const TempFile file(c.orientation != 0 ? withOrientation(c.orientation, false)
                                         : readFixture(c.file));
  ToolkitBitmap expected;
  // The plain decode followed by widening in place is the reference, so an error shared by both
  // routes would not show here.
  decodeImageFile(file.path(), expected);
  copyBitmap(expected, expected, 32);

  ToolkitBitmap direct;
  decodeImageFileAt32(file.path(), direct, PictureSizeCheck{});
  EXPECT_EQ(direct.bitsPerPixel(), 32);
  expectSamePixels(direct, expected);
}

// Orientation 6 is a quarter turn, which swaps width and height, while 3 is a half turn and keeps
// them.
INSTANTIATE_TEST_SUITE_P(Formats, DecodeAt32,
                         ::testing::Values(
                             // straight to 32 bits
                             At32Case{"quad.jpg"}, At32Case{"quad_progressive.jpg"},
                             At32Case{"photo420.jpg"}, At32Case{"grey.jpg"},
                             At32Case{"quad_cmyk.jpg"}, At32Case{"corner.jpg", 6},
                             At32Case{"corner.jpg", 3}, At32Case{"grey.png"}, At32Case{"rgb16.png"},
                             At32Case{"rgba.png"}, At32Case{"photo_gamma.png"},
                             At32Case{"grey_gamma.png"}, At32Case{"quad.webp"},
                             At32Case{"quad_lossless.webp"}, At32Case{"photo.webp"},
                             At32Case{"rgba.webp"}, At32Case{"anim.webp"},
                             // widened after decoding
                             At32Case{"palette.png"}, At32Case{"bmp1.bmp"}, At32Case{"bmp8.bmp"},
                             At32Case{"bmp24.bmp"}, At32Case{"quad.gif"}, At32Case{"quad.tif"},
                             At32Case{"grey.tif"}, At32Case{"quad.psd"}, At32Case{"quad.heic"}));

TEST(DecodeAt32Failure, ASizeRefusedOrACorruptFileLeavesTheBitmap) {
  ToolkitBitmap bitmap;
  // Neither 3 x 2 nor 24 bits matches what a successful decode would leave, so even a partial
  // change shows.
  createBitmap(bitmap, 3, 2, 24, false, {});
  std::vector<BitmapSize> asked;
  const PictureSizeCheck refuse = [&asked](BitmapSize size) {
    // The size is recorded before the throw, so the list still holds it after the decode has
    // ended.
    asked.push_back(size);
    throw PLTextException(kToolkitErrNoMemory, "too large here");
  };
  EXPECT_THROW(decodeImageFileAt32(fixturePath("photo420.jpg"), bitmap, refuse), PLTextException);
  // One entry means the check was asked exactly once, with the picture's width 61 and height 37.
  EXPECT_EQ(asked, (std::vector<BitmapSize>{{61, 37}}));

  std::vector<std::uint8_t> cut = readFixture("photo420.jpg");
  cut.resize(cut.size() / 2);
  const TempFile truncated(cut);
  try {
    decodeImageFileAt32(truncated.path(), bitmap, PictureSizeCheck{});
    ADD_FAILURE() << "a truncated JPEG decoded";
  } catch (const PLTextException& e) {
    // Unlike a path that cannot be read, a file cut to half its length must be reported as a
    // format error.
    EXPECT_EQ(e.code(), kToolkitErrFormat);
  }
  EXPECT_EQ(bitmapSize(bitmap), (BitmapSize{3, 2}));
  EXPECT_EQ(bitmap.bitsPerPixel(), 24);
}

}  // namespace
