// Every fixture format decodes to the picture it was made from (see tests/data/images/README.md):
// an 8 x 8 pattern of 4 x 4 quadrants, checked at one pixel inside each quadrant.

#include <gtest/gtest.h>

#include <ostream>

#include "imaging/toolkit.h"
#include "tests/imaging/decode_test_support.h"

namespace {

// Quadrants are numbered 0 to 3 in reading order: top left, top right, bottom left, bottom right.
// The slash in each note separates the upper pair from the lower one.
enum class Pattern {
  kQuad,             // red, green / blue, white
  kQuadClearCorner,  // kQuad with the red quadrant fully transparent
  kGrey,             // 0, 85 / 170, 255
  kBilevel,          // black, white / white, black
};

struct FormatCase {
  const char* file;
  // Depth of the decoded bitmap, which need not be the depth stored in the file: bmp4.bmp is
  // expected at 8.
  int bits;
  bool alpha;
  int tolerance;  // per channel; lossy codecs need some
  Pattern pattern = Pattern::kQuad;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.file;
}

// Gives the colour a quadrant should have, in blue, green, red, alpha order. The quadrant must be
// 0 to 3, as it indexes a table of four.
Bgra expected(Pattern pattern, int quadrant) {
  switch (pattern) {
    case Pattern::kGrey: {
      // Steps of 85 spread four greys over the full range: 0, 85, 170 and 255.
      const int v = 85 * quadrant;
      return {v, v, v, 255};
    }
    case Pattern::kBilevel: {
      const int v = quadrant == 0 || quadrant == 3 ? 0 : 255;
      return {v, v, v, 255};
    }
    // Serves both colour patterns, which differ only in the alpha of quadrant 0.
    default: {
      static constexpr Bgra kQuad[] = {
          {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}};
      // A copy, because the table is constant and the clear corner changes its alpha.
      Bgra c = kQuad[quadrant];
      if (pattern == Pattern::kQuadClearCorner && quadrant == 0) {
        c.a = 0;
      }
      return c;
    }
  }
}

class DecodeFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DecodeFormat, GivesThePatternAtTheFilesDepth) {
  const FormatCase& c = GetParam();
  ToolkitBitmap bitmap;
  decodeImageFile(fixturePath(c.file), bitmap);
  // The size has to be right before going on, as the probes below read up to x = 6, y = 6.
  ASSERT_EQ(bitmapSize(bitmap), (BitmapSize{8, 8}));
  EXPECT_EQ(bitmap.bitsPerPixel(), c.bits);
  EXPECT_EQ(bitmap.hasAlpha(), c.alpha);
  // As x, y pairs in quadrant order. Each point lies at least two pixels from the neighbouring
  // quadrants, which start or end at 3 and 4, so colours that a lossy codec blends at the borders
  // matter less.
  static constexpr int kProbe[4][2] = {{1, 1}, {6, 1}, {1, 6}, {6, 6}};
  for (int q = 0; q < 4; ++q) {
    const Bgra want = expected(c.pattern, q);
    const Bgra got = pixelAt(bitmap, kProbe[q][0], kProbe[q][1]);
    // Alpha is compared exactly, even for formats with a colour tolerance, and only where the
    // bitmap is meant to have it.
    if (c.alpha) {
      EXPECT_EQ(got.a, want.a) << "quadrant " << q;
    }
    // Comes after the alpha comparison, so a clear pixel still has its transparency checked and
    // skips only the colours.
    if (want.a == 0) {
      continue;  // a fully clear pixel's colour is the writer's choice
    }
    // A tolerance of 0 makes this an exact match; quad.jpg, with 12, may give 243 to 255 where 255
    // is wanted.
    EXPECT_NEAR(got.b, want.b, c.tolerance) << "quadrant " << q;
    EXPECT_NEAR(got.g, want.g, c.tolerance) << "quadrant " << q;
    EXPECT_NEAR(got.r, want.r, c.tolerance) << "quadrant " << q;
  }
}

// Cases that name no pattern use kQuad. Lossless files are held to tolerance 0.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, DecodeFormat,
    ::testing::Values(
        FormatCase{"quad.jpg", 24, false, 12}, FormatCase{"quad_progressive.jpg", 24, false, 12},
        FormatCase{"quad_cmyk.jpg", 24, false, 24},
        FormatCase{"grey.jpg", 8, false, 6, Pattern::kGrey},
        FormatCase{"grey.png", 8, false, 0, Pattern::kGrey}, FormatCase{"palette.png", 8, false, 0},
        FormatCase{"rgba.png", 32, true, 0, Pattern::kQuadClearCorner},
        FormatCase{"rgb16.png", 24, false, 0}, FormatCase{"quad.gif", 8, false, 0},
        FormatCase{"anim.gif", 8, false, 0}, FormatCase{"bmp1.bmp", 1, false, 0, Pattern::kBilevel},
        FormatCase{"bmp4.bmp", 8, false, 0}, FormatCase{"bmp8.bmp", 8, false, 0},
        FormatCase{"bmp24.bmp", 24, false, 0},
        FormatCase{"bmp32.bmp", 32, true, 0, Pattern::kQuadClearCorner},
        FormatCase{"rle8.bmp", 8, false, 0}, FormatCase{"os2.bmp", 8, false, 0},
        FormatCase{"quad.tif", 24, false, 0}, FormatCase{"grey.tif", 8, false, 0, Pattern::kGrey},
        FormatCase{"quad.tga", 24, false, 0}, FormatCase{"quad_rle.tga", 24, false, 0},
        FormatCase{"quad_cmap.tga", 24, false, 0}, FormatCase{"quad.psd", 24, false, 0},
        FormatCase{"rgba.psd", 32, true, 0, Pattern::kQuadClearCorner},
        FormatCase{"grey.psd", 8, false, 0, Pattern::kGrey}, FormatCase{"quad.pcx", 24, false, 0},
        FormatCase{"palette.pcx", 8, false, 0}, FormatCase{"quad.pict", 8, false, 0},
        FormatCase{"quad_direct.pict", 24, false, 0}, FormatCase{"quad.ppm", 24, false, 0},
        FormatCase{"quad_plain.ppm", 24, false, 0},
        FormatCase{"grey.pgm", 8, false, 0, Pattern::kGrey},
        FormatCase{"grey_plain.pgm", 8, false, 0, Pattern::kGrey},
        FormatCase{"grey16.pgm", 8, false, 0, Pattern::kGrey},
        FormatCase{"bilevel.pbm", 1, false, 0, Pattern::kBilevel},
        FormatCase{"bilevel_plain.pbm", 1, false, 0, Pattern::kBilevel},
        FormatCase{"quad.webp", 24, false, 40}, FormatCase{"quad_lossless.webp", 24, false, 0},
        FormatCase{"rgba.webp", 32, true, 0, Pattern::kQuadClearCorner},
        FormatCase{"anim.webp", 24, false, 0}, FormatCase{"quad.heic", 24, false, 40},
        FormatCase{"quad.avif", 24, false, 40}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores here, and names must be unique
      // within the suite. Keeping the extension, as in grey_jpg and grey_png, separates files that
      // share a stem.
      std::string name = info.param.file;
      for (char& ch : name) {
        // The cast matters because std::isalnum is undefined for negative values, which a plain
        // char can hold.
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
          ch = '_';
        }
      }
      return name;
    });

}  // namespace
