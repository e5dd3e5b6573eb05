// A JPEG decoded straight into a part of its resized picture gives the bytes that decoding it
// whole, resizing and cropping give, over sizes and layouts that stress the resize's edges and the
// decoder's columns; a file it cannot take that way comes back whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/toolkit.h"
#include "tests/common/jpeg_encoding.h"
#include "tests/imaging/decode_test_support.h"

namespace {

struct PartCase {
  const char* name;
  int width;
  int height;
  JpegLayout layout;
  bool progressive;
  ResizedPart part;
  int restartRows = 0;
  int orientation = 1;  // 6 and 8: stored turned a quarter, the part in the upright picture
};

void PrintTo(const PartCase& c, std::ostream* os) {
  *os << c.name;
}

class DecodePart : public ::testing::TestWithParam<PartCase> {};

TEST_P(DecodePart, GivesTheWholePictureResizedAndCropped) {
  const PartCase& c = GetParam();
  const TempFile file(
      encodeTestJpeg(c.width, c.height, c.layout, c.progressive, c.orientation, c.restartRows));
  ToolkitBitmap expected;
  decodeImageFileAt32(file.path(), expected, PictureSizeCheck{});
  resizeBitmap(expected, c.part.resized.width, c.part.resized.height);
  cropBitmapInto(expected, expected, c.part.left, c.part.top, c.part.right, c.part.bottom);

  std::vector<BitmapSize> checked;
  std::vector<BitmapSize> asked;
  ToolkitBitmap part;
  const bool made = decodeImageFileAt32OrPart(
      file.path(), part, [&](BitmapSize size) { checked.push_back(size); },
      [&](BitmapSize size) -> std::optional<ResizedPart> {
        asked.push_back(size);
        return c.part;
      });
  EXPECT_TRUE(made);
  EXPECT_EQ(checked, (std::vector<BitmapSize>{{c.width, c.height}}));
  const bool turned = c.orientation != 1;
  EXPECT_EQ(asked, (std::vector<BitmapSize>{turned ? BitmapSize{c.height, c.width}
                                                   : BitmapSize{c.width, c.height}}));
  expectSamePixels(part, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DecodePart,
    ::testing::Values(
        // A camera photo's shape shrunk for zoom 0 and cut at the centre.
        PartCase{
            "photo420_centre", 1203, 901, JpegLayout::k420, false, {{213, 160}, 26, 0, 186, 160}},
        // From the left edge: libjpeg's columns start at the picture's own first column.
        PartCase{
            "photo420_left", 2000, 1500, JpegLayout::k420, false, {{213, 160}, 0, 0, 160, 160}},
        // Odd sizes, a width no MCU divides, cut at the right edge.
        PartCase{"odd422_right", 641, 479, JpegLayout::k422, false, {{215, 160}, 55, 0, 215, 160}},
        PartCase{
            "odd444_middle_rows", 333, 517, JpegLayout::k444, false, {{160, 248}, 0, 44, 160, 204}},
        PartCase{"grey_wide", 1001, 163, JpegLayout::kGrey, false, {{983, 160}, 411, 0, 571, 160}},
        PartCase{"cmyk", 401, 299, JpegLayout::kCmyk, false, {{214, 160}, 27, 0, 187, 160}},
        // A zoomed picture, cut at its bottom-right corner.
        PartCase{"progressive420_corner",
                 999,
                 745,
                 JpegLayout::k420,
                 true,
                 {{800, 596}, 640, 436, 800, 596}},
        // Enlarged: more resized pixels than source ones on both axes.
        PartCase{"progressive444_enlarged",
                 301,
                 203,
                 JpegLayout::k444,
                 true,
                 {{751, 506}, 100, 301, 260, 461}},
        // An axis that keeps its size, and a picture that keeps both.
        PartCase{"width_kept", 160, 999, JpegLayout::k420, false, {{160, 500}, 0, 100, 160, 260}},
        PartCase{"unchanged", 160, 160, JpegLayout::k420, false, {{160, 160}, 0, 0, 160, 160}},
        // Restart markers every MCU row, and every third.
        PartCase{"restarts", 1203, 901, JpegLayout::k420, false, {{213, 160}, 26, 0, 186, 160}, 1},
        PartCase{"progressive_restarts",
                 999,
                 745,
                 JpegLayout::k420,
                 true,
                 {{300, 224}, 70, 30, 230, 190},
                 3},
        // A portrait photo at zoom 0 and a zoomed one: the rows above and below the part are
        // skipped, with restart markers too.
        PartCase{"portrait420_middle_rows",
                 901,
                 1203,
                 JpegLayout::k420,
                 false,
                 {{160, 213}, 0, 26, 160, 186}},
        PartCase{"zoomed422_restarts",
                 1203,
                 901,
                 JpegLayout::k422,
                 false,
                 {{600, 449}, 220, 150, 380, 310},
                 2},
        PartCase{
            "zoomed_grey", 800, 1000, JpegLayout::kGrey, false, {{400, 500}, 10, 300, 170, 460}},
        // Stored turned a quarter, as phones store upright shots: a camera photo's shape at
        // zoom 0 either way, a zoomed 4:2:2 one with restart markers, progressive grey, an
        // enlarging resize and one that keeps the width.
        PartCase{"turned6_photo",
                 1203,
                 901,
                 JpegLayout::k420,
                 false,
                 {{160, 213}, 0, 26, 160, 186},
                 0,
                 6},
        PartCase{"turned8_photo",
                 1203,
                 901,
                 JpegLayout::k420,
                 false,
                 {{160, 213}, 0, 26, 160, 186},
                 0,
                 8},
        PartCase{"turned6_zoomed422_restarts",
                 999,
                 745,
                 JpegLayout::k422,
                 false,
                 {{449, 600}, 150, 220, 310, 380},
                 2,
                 6},
        PartCase{"turned8_progressive_grey",
                 640,
                 333,
                 JpegLayout::kGrey,
                 true,
                 {{200, 384}, 20, 100, 180, 260},
                 0,
                 8},
        PartCase{"turned6_enlarged444",
                 203,
                 301,
                 JpegLayout::k444,
                 false,
                 {{506, 751}, 301, 100, 461, 260},
                 0,
                 6},
        PartCase{"turned8_width_kept_cmyk",
                 999,
                 160,
                 JpegLayout::kCmyk,
                 false,
                 {{160, 500}, 0, 100, 160, 260},
                 0,
                 8},
        // Narrower than the margins libjpeg is given on each side.
        PartCase{"narrow", 47, 400, JpegLayout::k420, false, {{20, 170}, 3, 5, 17, 165}}));

TEST(DecodePartDeclined, ATurnedJpegOrNoPartGivesTheWholePicture) {
  struct Declined {
    std::vector<std::uint8_t> bytes;
    std::optional<ResizedPart> part;
    bool asked;
  };
  const ResizedPart someParts{{100, 80}, 0, 0, 80, 80};
  const Declined cases[] = {
      // Turned half round: its rows would come bottom up.
      {encodeTestJpeg(120, 90, JpegLayout::k420, false, 3), someParts, false},
      {encodeTestJpeg(120, 90, JpegLayout::k420, false), std::nullopt, true},
      {readFixture("quad.gif"), someParts, false},
  };
  for (const Declined& c : cases) {
    const TempFile file(c.bytes);
    ToolkitBitmap expected;
    decodeImageFileAt32(file.path(), expected, PictureSizeCheck{});
    ToolkitBitmap whole;
    bool asked = false;
    const bool made =
        decodeImageFileAt32OrPart(file.path(), whole, PictureSizeCheck{}, [&](BitmapSize) {
          asked = true;
          return c.part;
        });
    EXPECT_FALSE(made);
    EXPECT_EQ(asked, c.asked);
    expectSamePixels(whole, expected);
  }
}

struct FailureCase {
  const char* name;
  ResizedPart part;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class DecodePartFailure : public ::testing::TestWithParam<FailureCase> {};

// Cut at two thirds of its data: wherever the part lies, the rows after it are still read.
TEST_P(DecodePartFailure, ACutJpegFailsAsWhenDecodedWhole) {
  std::vector<std::uint8_t> bytes = encodeTestJpeg(640, 480, JpegLayout::k420, false);
  bytes.resize(bytes.size() * 2 / 3);
  const TempFile file(bytes);
  ToolkitBitmap whole;
  std::string wholeError;
  try {
    decodeImageFileAt32(file.path(), whole, PictureSizeCheck{});
  } catch (const PLTextException& error) {
    wholeError = error.text();
  }
  ASSERT_FALSE(wholeError.empty());
  ToolkitBitmap part;
  createBitmap(part, 3, 2, 24, false, {});
  try {
    decodeImageFileAt32OrPart(file.path(), part, PictureSizeCheck{}, [](BitmapSize) {
      return std::optional<ResizedPart>(GetParam().part);
    });
    ADD_FAILURE() << "a truncated JPEG was taken";
  } catch (const PLTextException& error) {
    EXPECT_EQ(error.text(), wholeError);
  }
  EXPECT_EQ(bitmapSize(part), (BitmapSize{3, 2}));  // left as it was
}

INSTANTIATE_TEST_SUITE_P(
    Parts, DecodePartFailure,
    ::testing::Values(FailureCase{"whole_height", {{213, 160}, 26, 0, 186, 160}},
                      // Well above the cut: the rows below it are skipped, not left unread.
                      FailureCase{"top_strip", {{213, 160}, 26, 0, 186, 30}},
                      FailureCase{"bottom_strip", {{213, 160}, 26, 140, 186, 160}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
