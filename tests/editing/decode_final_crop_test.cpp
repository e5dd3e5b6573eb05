// The crop the command-line tool stores, made straight from the file: the bytes of decoding the
// whole picture, enlarging it when small and cutting finalCrop from it, whether the JPEG decoder's
// rows go straight into the resize or the file takes the whole-picture path.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "editing/photo_editing.h"
#include "editing/photo_editor.h"
#include "tests/common/jpeg_encoding.h"
#include "tests/imaging/decode_test_support.h"

namespace {

struct CropCase {
  const char* name;
  int width = 0;  // 0: the fixture named instead of an encoded JPEG
  int height = 0;
  JpegLayout layout = JpegLayout::k420;
  bool progressive = false;
  int orientation = 1;
  int zoom = 0;
  int panX = 50;
  int panY = 50;
};

void PrintTo(const CropCase& c, std::ostream* os) {
  *os << c.name;
}

class DecodeFinalCrop : public ::testing::TestWithParam<CropCase> {};

TEST_P(DecodeFinalCrop, GivesFinalCropOfTheWholePicture) {
  const CropCase& c = GetParam();
  const TempFile file(
      c.width == 0 ? readFixture(c.name)
                   : encodeTestJpeg(c.width, c.height, c.layout, c.progressive, c.orientation));
  ToolkitBitmap picture;
  decodeAndEnlarge(file.path(), picture);
  ToolkitBitmap expected;
  PhotoEditor::finalCrop(picture, c.zoom, c.panX, c.panY, expected);

  std::vector<BitmapSize> checked;
  ToolkitBitmap crop;
  decodeFinalCrop(file.path(), c.zoom, c.panX, c.panY, crop,
                  [&](BitmapSize size) { checked.push_back(size); });
  EXPECT_EQ(checked.size(), 1U);
  ASSERT_EQ(bitmapSize(crop), bitmapSize(expected));
  EXPECT_EQ(crop.bitsPerPixel(), 32);
  EXPECT_EQ(crop.hasAlpha(), expected.hasAlpha());
  for (int y = 0; y < crop.height(); ++y) {
    ASSERT_TRUE(std::equal(crop.row(y), crop.row(y) + crop.rowBytes(), expected.row(y)))
        << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Photos, DecodeFinalCrop,
    ::testing::Values(
        // Straight from the decoder's rows: the start, zoomed and panned, portrait and landscape.
        CropCase{"landscape_centre", 1203, 901},
        CropCase{"portrait_zoomed_to_the_bottom", 901, 1203, JpegLayout::k420, false, 1, 37, 0,
                 100},
        CropCase{"progressive444_full_zoom_top_right", 641, 479, JpegLayout::k444, true, 1, 100,
                 100, 0},
        CropCase{"grey", 333, 517, JpegLayout::kGrey, false, 1, 0, 50, 50},
        CropCase{"cmyk_panned", 401, 299, JpegLayout::kCmyk, false, 1, 10, 73, 12},
        CropCase{"exactly_160", 160, 160},
        // The whole-picture path: enlarged first, turned by EXIF, another format with alpha.
        CropCase{"small_enlarged", 120, 90},
        CropCase{"turned", 1203, 901, JpegLayout::k420, false, 6, 20, 30, 70},
        CropCase{"rgba.png"}));

TEST(DecodeFinalCropRefusal, ACheckThatRefusesTheSizeStopsIt) {
  const TempFile file(encodeTestJpeg(400, 300, JpegLayout::k420, false));
  ToolkitBitmap crop;
  EXPECT_THROW(
      decodeFinalCrop(file.path(), 0, 50, 50, crop,
                      [](BitmapSize) { throw PLTextException(kToolkitErrNoMemory, "not here"); }),
      PLTextException);
  EXPECT_TRUE(crop.empty());
}

}  // namespace
