// Layouts no fixture tool writes, built byte by byte: EXIF orientation on a JPEG, RLE4, RLE8
// deltas, top-down and bit-field BMPs, an EPS with a TIFF preview, PICT without its 512-byte
// header and PICT that only draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "decoders.h"
#include "imaging/toolkit.h"
#include "tests/common/jpeg_encoding.h"
#include "tests/imaging/decode_test_support.h"

namespace {

ToolkitBitmap decodeBytes(const std::vector<std::uint8_t>& bytes) {
  TempFile file(bytes);
  ToolkitBitmap bitmap;
  decodeImageFile(file.path(), bitmap);
  return bitmap;
}

bool isRed(const Bgra& p) {
  return p.r > 200 && p.g < 60 && p.b < 60;
}
bool isWhite(const Bgra& p) {
  return p.r > 200 && p.g > 200 && p.b > 200;
}

// --- EXIF orientation -------------------------------------------------------------------------

// withOrientation (decode_test_support.h) adds the tag to corner.jpg.

enum Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };

struct OrientationCase {
  int orientation;
  bool bigEndian;
  int width;
  int height;
  Corner red;  // where the stored top-left block shows
};
void PrintTo(const OrientationCase& c, std::ostream* os) {
  *os << "orientation " << c.orientation << (c.bigEndian ? " MM" : " II");
}

class ExifOrientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(ExifOrientation, ThePhotoStandsAsViewersShowIt) {
  const OrientationCase& c = GetParam();
  const ToolkitBitmap bitmap = decodeBytes(withOrientation(c.orientation, c.bigEndian));
  ASSERT_EQ(bitmapSize(bitmap), (BitmapSize{c.width, c.height}));
  const int probes[4][2] = {
      {2, 2}, {c.width - 3, 2}, {2, c.height - 3}, {c.width - 3, c.height - 3}};
  for (int corner = 0; corner < 4; ++corner) {
    const Bgra p = pixelAt(bitmap, probes[corner][0], probes[corner][1]);
    if (corner == c.red) {
      EXPECT_TRUE(isRed(p)) << "corner " << corner;
    } else {
      EXPECT_TRUE(isWhite(p)) << "corner " << corner;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tags, ExifOrientation,
                         ::testing::Values(OrientationCase{1, false, 24, 16, kTopLeft},
                                           OrientationCase{2, false, 24, 16, kTopRight},
                                           OrientationCase{3, false, 24, 16, kBottomRight},
                                           OrientationCase{4, false, 24, 16, kBottomLeft},
                                           OrientationCase{5, false, 16, 24, kTopLeft},
                                           OrientationCase{6, false, 16, 24, kTopRight},
                                           OrientationCase{6, true, 16, 24, kTopRight},
                                           OrientationCase{7, false, 16, 24, kBottomRight},
                                           OrientationCase{8, true, 16, 24, kBottomLeft},
                                           OrientationCase{9, false, 24, 16,
                                                           kTopLeft}));  // unknown: left alone

// Every pixel of a picture larger than the copy's tiles, and of a size none divides, lands where
// the turn or mirror of its orientation puts it, at each depth the decoders give.
struct TurnCase {
  int orientation;
  int bits;
};
void PrintTo(const TurnCase& c, std::ostream* os) {
  *os << "orientation " << c.orientation << " at " << c.bits << " bits";
}

class ExifTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(ExifTurn, MovesEveryPixelWhereItsOrientationSays) {
  const TurnCase& c = GetParam();
  const int w = 131;
  const int h = 70;
  const int bytes = c.bits / 8;
  ToolkitBitmap stored;
  createBitmap(stored, w, h, c.bits, false, {});
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int b = 0; b < bytes; ++b) {
        stored.row(y)[x * bytes + b] = static_cast<std::uint8_t>(x * 7 + y * 13 + b * 101);
      }
    }
  }
  ToolkitBitmap upright = stored;
  decoders::applyExifOrientation(upright, c.orientation);
  const bool swaps = c.orientation >= 5;
  ASSERT_EQ(bitmapSize(upright), (BitmapSize{swaps ? h : w, swaps ? w : h}));
  ASSERT_EQ(upright.bitsPerPixel(), c.bits);
  for (int y = 0; y < upright.height(); ++y) {
    for (int x = 0; x < upright.width(); ++x) {
      // The stored pixel a viewer shows at (x, y): mirrored across (2), turned half round (3),
      // mirrored top to bottom (4), mirrored across the diagonal (5), turned a quarter clockwise
      // (6), across the other diagonal (7), a quarter anticlockwise (8).
      const int sx[9] = {0, 0, w - 1 - x, w - 1 - x, x, y, y, w - 1 - y, w - 1 - y};
      const int sy[9] = {0, 0, y, h - 1 - y, h - 1 - y, x, h - 1 - x, h - 1 - x, x};
      const std::uint8_t* want = stored.row(sy[c.orientation]) + sx[c.orientation] * bytes;
      ASSERT_TRUE(std::equal(want, want + bytes, upright.row(y) + x * bytes))
          << "pixel " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Orientations, ExifTurn,
                         ::testing::Values(TurnCase{2, 32}, TurnCase{3, 24}, TurnCase{4, 8},
                                           TurnCase{5, 32}, TurnCase{6, 32}, TurnCase{6, 24},
                                           TurnCase{6, 8}, TurnCase{7, 24}, TurnCase{8, 32},
                                           TurnCase{8, 8}));

// The JPEG decoder turns a picture stored turned strip by strip as it decodes it: the same
// pixels as the picture stored upright decoded whole and then turned, for sizes no strip or tile
// divides, at the file's own depth and at 32 bits, grey and CMYK too.
struct DecodedTurnCase {
  int orientation;
  JpegLayout layout;
  bool at32;
};
void PrintTo(const DecodedTurnCase& c, std::ostream* os) {
  *os << "orientation " << c.orientation << " layout " << static_cast<int>(c.layout)
      << (c.at32 ? " at 32 bits" : "");
}

class ExifTurnWhileDecoding : public ::testing::TestWithParam<DecodedTurnCase> {};

TEST_P(ExifTurnWhileDecoding, GivesThePictureDecodedWholeAndTurned) {
  const DecodedTurnCase& c = GetParam();
  const int w = 150;
  const int h = 83;
  const TempFile turned(encodeTestJpeg(w, h, c.layout, false, c.orientation), "turned");
  const TempFile plain(encodeTestJpeg(w, h, c.layout, false), "plain");
  ToolkitBitmap decoded;
  ToolkitBitmap expected;
  if (c.at32) {
    decodeImageFileAt32(turned.path(), decoded, PictureSizeCheck{});
    decodeImageFileAt32(plain.path(), expected, PictureSizeCheck{});
  } else {
    decodeImageFile(turned.path(), decoded);
    decodeImageFile(plain.path(), expected);
  }
  decoders::applyExifOrientation(expected, c.orientation);
  expectSamePixels(decoded, expected);
}

INSTANTIATE_TEST_SUITE_P(Orientations, ExifTurnWhileDecoding,
                         ::testing::Values(DecodedTurnCase{2, JpegLayout::k420, false},
                                           DecodedTurnCase{3, JpegLayout::k420, true},
                                           DecodedTurnCase{4, JpegLayout::kGrey, false},
                                           DecodedTurnCase{5, JpegLayout::k444, true},
                                           DecodedTurnCase{6, JpegLayout::k420, false},
                                           DecodedTurnCase{6, JpegLayout::k420, true},
                                           DecodedTurnCase{6, JpegLayout::kGrey, false},
                                           DecodedTurnCase{7, JpegLayout::kCmyk, false},
                                           DecodedTurnCase{8, JpegLayout::k422, true},
                                           DecodedTurnCase{8, JpegLayout::kCmyk, true}));

// --- BMP ----------------------------------------------------------------------------------------

struct BmpSpec {
  std::int32_t width;
  std::int32_t height;  // negative: top-down
  int bits;
  std::uint32_t compression;
  std::vector<std::uint32_t> masks;                  // written after the 40-byte header
  std::vector<std::array<std::uint8_t, 3>> palette;  // red, green, blue
  std::vector<std::uint8_t> pixels;
};

std::vector<std::uint8_t> makeBmp(const BmpSpec& s) {
  const std::size_t pixelOffset = 14 + 40 + 4 * s.masks.size() + 4 * s.palette.size();
  std::vector<std::uint8_t> b = {'B', 'M'};
  putLe(b, pixelOffset + s.pixels.size(), 4);  // file size
  putLe(b, 0, 4);                              // reserved
  putLe(b, pixelOffset, 4);                    // where the pixels start
  putLe(b, 40, 4);                             // info header size
  putLe(b, static_cast<std::uint32_t>(s.width), 4);
  putLe(b, static_cast<std::uint32_t>(s.height), 4);
  putLe(b, 1, 2);  // planes
  putLe(b, static_cast<std::uint64_t>(s.bits), 2);
  putLe(b, s.compression, 4);
  putLe(b, s.pixels.size(), 4);  // image size
  putLe(b, 2835, 4);             // 72 dpi, in pixels per metre
  putLe(b, 2835, 4);
  putLe(b, s.palette.size(), 4);  // colours used
  putLe(b, 0, 4);                 // colours important
  for (std::uint32_t m : s.masks) {
    putLe(b, m, 4);
  }
  for (const auto& rgb : s.palette) {
    b.insert(b.end(), {rgb[2], rgb[1], rgb[0], 0});
  }
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  return b;
}

const std::vector<std::array<std::uint8_t, 3>> kFourColours = {
    {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};  // black, red, green, blue

// Expected colours of a picture, top row first, as palette-free letters.
struct BmpCase {
  const char* name;
  BmpSpec spec;
  int bits;
  std::vector<const char*> rows;  // K black, R red, G green, B blue, W white
};
void PrintTo(const BmpCase& c, std::ostream* os) {
  *os << c.name;
}

char letterOf(const Bgra& p) {
  if (p.r == 0 && p.g == 0 && p.b == 0)
    return 'K';
  if (p.r == 255 && p.g == 0 && p.b == 0)
    return 'R';
  if (p.r == 0 && p.g == 255 && p.b == 0)
    return 'G';
  if (p.r == 0 && p.g == 0 && p.b == 255)
    return 'B';
  if (p.r == 255 && p.g == 255 && p.b == 255)
    return 'W';
  return '?';
}

class BmpLayout : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpLayout, DecodesToTheDrawnRows) {
  const BmpCase& c = GetParam();
  const ToolkitBitmap bitmap = decodeBytes(makeBmp(c.spec));
  const int height = static_cast<int>(c.rows.size());
  const int width = static_cast<int>(std::strlen(c.rows[0]));
  ASSERT_EQ(bitmapSize(bitmap), (BitmapSize{width, height}));
  EXPECT_EQ(bitmap.bitsPerPixel(), c.bits);
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      row += letterOf(pixelAt(bitmap, x, y));
    }
    EXPECT_EQ(row, c.rows[static_cast<std::size_t>(y)]) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    HandBuilt, BmpLayout,
    ::testing::Values(
        BmpCase{"rle4",
                {4,
                 2,
                 4,
                 2,
                 {},
                 kFourColours,
                 {
                     0x04, 0x12,              // bottom row: four pixels alternating 1, 2
                     0x00, 0x00,              // end of line
                     0x00, 0x04, 0x31, 0x23,  // top row: four literal pixels 3, 1, 2, 3
                     0x00, 0x01,              // end of picture
                 }},
                8,
                {"BRGB", "RGRG"}},
        BmpCase{"rle8_delta",
                {4,
                 3,
                 8,
                 1,
                 {},
                 kFourColours,
                 {
                     0x02, 0x01,              // bottom row: two red pixels
                     0x00, 0x02, 0x01, 0x01,  // move one right and one row up: (3, middle)
                     0x01, 0x02,              // one green pixel
                     0x00, 0x00,              // end of line: the top row is next
                     0x00, 0x03, 0x03, 0x03, 0x03, 0x00,  // three literal blue, padded to even
                     0x00, 0x01,                          // end of picture
                 }},
                8,
                {"BBBK", "KKKG", "RRKK"}},
        BmpCase{"top_down_24",
                {2,
                 -2,
                 24,
                 0,
                 {},
                 {},
                 {
                     0x00,
                     0x00,
                     0xFF,
                     0x00,
                     0xFF,
                     0x00,
                     0,
                     0,  // first stored row is the top
                     0xFF,
                     0x00,
                     0x00,
                     0xFF,
                     0xFF,
                     0xFF,
                     0,
                     0,
                 }},
                24,
                {"RG", "BW"}},
        BmpCase{"bitfields_565",
                {2,
                 2,
                 16,
                 3,
                 {0xF800, 0x07E0, 0x001F},
                 {},
                 {
                     0x1F, 0x00, 0xFF, 0xFF,  // bottom row: blue, white
                     0x00, 0xF8, 0xE0, 0x07,  // top row: red, green
                 }},
                24,
                {"RG", "BW"}},
        BmpCase{"plain_32_has_no_alpha",
                {2,
                 1,
                 32,
                 0,
                 {},
                 {},
                 {
                     0x00, 0x00, 0xFF, 0x00,  // red, spare byte zero
                     0xFF, 0xFF, 0xFF, 0x00,  // white
                 }},
                24,
                {"RW"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpLayout, RunLengthDataEndingBeforeThePictureIsAnError) {
  const BmpSpec spec{4, 2, 8, 1, {}, kFourColours, {0x04, 0x01, 0x00, 0x00, 0x02}};
  TempFile file(makeBmp(spec));
  ToolkitBitmap bitmap;
  EXPECT_THROW(decodeImageFile(file.path(), bitmap), PLTextException);
}

// --- GIF ----------------------------------------------------------------------------------------

TEST(Gif, TheFirstFrameSitsOnTheLogicalScreen) {
  ToolkitBitmap bitmap;
  decodeImageFile(fixturePath("offset.gif"), bitmap);
  ASSERT_EQ(bitmapSize(bitmap), (BitmapSize{16, 16}));
  EXPECT_EQ(bitmap.bitsPerPixel(), 8);
  EXPECT_EQ(letterOf(pixelAt(bitmap, 8, 8)), 'R');
  // Around the frame: the screen's background colour (entry 0).
  EXPECT_EQ(bitmap.row(0)[0], 0);
  EXPECT_EQ(bitmap.row(15)[15], 0);
}

// --- EPS with a TIFF preview --------------------------------------------------------------------

std::vector<std::uint8_t> makeEps(const std::vector<std::uint8_t>& tiff, bool withPreview) {
  const std::string postscript = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 8 8\nshowpage\n";
  const std::size_t headerBytes = 30;
  std::vector<std::uint8_t> eps = {0xC5, 0xD0, 0xD3, 0xC6};
  putLe(eps, headerBytes, 4);        // PostScript offset
  putLe(eps, postscript.size(), 4);  // PostScript length
  putLe(eps, 0, 4);                  // no metafile
  putLe(eps, 0, 4);
  putLe(eps, withPreview ? headerBytes + postscript.size() : 0, 4);  // TIFF offset
  putLe(eps, withPreview ? tiff.size() : 0, 4);                      // TIFF length
  putLe(eps, 0xFFFF, 2);                                             // no checksum
  eps.insert(eps.end(), postscript.begin(), postscript.end());
  if (withPreview) {
    eps.insert(eps.end(), tiff.begin(), tiff.end());
  }
  return eps;
}

TEST(EpsPreview, TheTiffPreviewIsThePicture) {
  const ToolkitBitmap bitmap = decodeBytes(makeEps(readFixture("quad.tif"), true));
  ASSERT_EQ(bitmapSize(bitmap), (BitmapSize{8, 8}));
  EXPECT_EQ(letterOf(pixelAt(bitmap, 1, 1)), 'R');
  EXPECT_EQ(letterOf(pixelAt(bitmap, 6, 1)), 'G');
  EXPECT_EQ(letterOf(pixelAt(bitmap, 1, 6)), 'B');
  EXPECT_EQ(letterOf(pixelAt(bitmap, 6, 6)), 'W');
}

TEST(EpsPreview, WithoutAPreviewOrWithOneCutShortItIsAnError) {
  const std::vector<std::uint8_t> tiff = readFixture("quad.tif");
  const std::vector<std::uint8_t> whole = makeEps(tiff, true);
  const std::vector<std::uint8_t> cut(whole.begin(),
                                      whole.end() - static_cast<std::ptrdiff_t>(tiff.size() / 2));
  for (const auto& eps : {makeEps(tiff, false), cut}) {
    TempFile file(eps);
    ToolkitBitmap bitmap;
    EXPECT_THROW(decodeImageFile(file.path(), bitmap), PLTextException);
  }
}

// --- PICT ---------------------------------------------------------------------------------------

TEST(Pict, APictureWithoutTheApplicationHeaderDecodesTheSame) {
  const std::vector<std::uint8_t> withHeader = readFixture("quad.pict");
  const std::vector<std::uint8_t> bare(withHeader.begin() + 512, withHeader.end());
  const ToolkitBitmap a = decodeBytes(withHeader);
  const ToolkitBitmap b = decodeBytes(bare);
  ASSERT_EQ(bitmapSize(b), (BitmapSize{8, 8}));
  EXPECT_TRUE(
      std::equal(a.pixels().begin(), a.pixels().end(), b.pixels().begin(), b.pixels().end()));
  EXPECT_EQ(a.palette(), b.palette());
}

TEST(Pict, APictureThatOnlyDrawsIsRefused) {
  std::vector<std::uint8_t> pict(512, 0);
  putBe(pict, 0, 2);  // picture size (unused)
  for (int v : {0, 0, 8, 8}) {
    putBe(pict, static_cast<std::uint64_t>(v), 2);  // frame: top, left, bottom, right
  }
  putBe(pict, 0x0011, 2);  // version opcode
  putBe(pict, 0x02FF, 2);  // version 2
  putBe(pict, 0x0C00, 2);  // header opcode and its 24 bytes
  pict.insert(pict.end(), 24, 0);
  putBe(pict, 0x0031, 2);  // paintRect
  for (int v : {0, 0, 8, 8}) {
    putBe(pict, static_cast<std::uint64_t>(v), 2);
  }
  putBe(pict, 0x00A1, 2);  // long comment: kind 100, three bytes of data, pad to even
  putBe(pict, 100, 2);
  putBe(pict, 3, 2);
  pict.insert(pict.end(), {1, 2, 3, 0});
  putBe(pict, 0x00FF, 2);  // end of picture
  TempFile file(pict);
  ToolkitBitmap bitmap;
  try {
    decodeImageFile(file.path(), bitmap);
    FAIL() << "decoded a picture without pixels";
  } catch (const PLTextException& e) {
    EXPECT_NE(e.code(), kToolkitErrUnknownFileType) << "it is a PICT, just not one we can show";
  }
}

}  // namespace
