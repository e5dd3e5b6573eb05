// Quantizing to a palette with error diffusion, against the Palm palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "imaging/toolkit.h"

namespace {

// The Palm OS 8-bit system palette, built from its construction rule: the 6 x 6 x 6 cube at levels
// FF CC 99 66 33 00 without black (red outermost, then blue FF CC 99, green innermost; then the
// same for blue 66 33 00), ten greys, C0 C0 C0, four dark colours, and black to the end.
std::vector<PaletteEntry> palmPalette() {
  const std::uint8_t levels[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
  std::vector<PaletteEntry> palette;
  for (int half = 0; half < 2; ++half) {
    for (int red = 0; red < 6; ++red) {
      for (int blue = half * 3; blue < half * 3 + 3; ++blue) {
        for (int green = 0; green < 6; ++green) {
          if (red == 5 && blue == 5 && green == 5) {
            continue;
          }
          palette.push_back({levels[blue], levels[green], levels[red], 255});
        }
      }
    }
  }
  for (std::uint8_t grey : {0x11, 0x22, 0x44, 0x55, 0x77, 0x88, 0xAA, 0xBB, 0xDD, 0xEE}) {
    palette.push_back({grey, grey, grey, 255});
  }
  palette.push_back({0xC0, 0xC0, 0xC0, 255});
  palette.push_back({0x00, 0x00, 0x80, 255});
  palette.push_back({0x80, 0x00, 0x80, 255});
  palette.push_back({0x00, 0x80, 0x00, 255});
  palette.push_back({0x80, 0x80, 0x00, 255});
  palette.resize(256, PaletteEntry{0, 0, 0, 255});
  return palette;
}

// A palette of the given colours (blue = green = red) and black after them.
std::vector<PaletteEntry> greyPalette(std::initializer_list<int> greys) {
  std::vector<PaletteEntry> palette;
  for (int g : greys) {
    const auto v = static_cast<std::uint8_t>(g);
    palette.push_back({v, v, v, 0});
  }
  palette.resize(256, PaletteEntry{0, 0, 0, 0});
  return palette;
}

ToolkitBitmap greyPicture(const std::vector<std::vector<int>>& rows) {
  ToolkitBitmap bitmap;
  createBitmap(bitmap, static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 32, false,
               {});
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      const auto v = static_cast<std::uint8_t>(rows[y][x]);
      std::uint8_t* p = bitmap.row(static_cast<int>(y)) + x * 4;
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  return bitmap;
}

std::vector<std::vector<int>> indices(const ToolkitBitmap& bitmap) {
  std::vector<std::vector<int>> rows;
  for (int y = 0; y < bitmap.height(); ++y) {
    rows.emplace_back(bitmap.row(y), bitmap.row(y) + bitmap.width());
  }
  return rows;
}

using Rows = std::vector<std::vector<int>>;

TEST(PalmPaletteForTests, HasTheTellingEntries) {
  const auto palette = palmPalette();
  ASSERT_EQ(palette.size(), 256u);
  const std::pair<int, PaletteEntry> telling[] = {
      {0, {0xFF, 0xFF, 0xFF, 255}},   {1, {0xFF, 0xCC, 0xFF, 255}},
      {5, {0xFF, 0x00, 0xFF, 255}},   {6, {0xCC, 0xFF, 0xFF, 255}},
      {18, {0xFF, 0xFF, 0xCC, 255}},  {107, {0x99, 0x00, 0x00, 255}},
      {108, {0x66, 0xFF, 0xFF, 255}}, {214, {0x00, 0x33, 0x00, 255}},
      {215, {0x11, 0x11, 0x11, 255}}, {225, {0xC0, 0xC0, 0xC0, 255}},
      {226, {0x00, 0x00, 0x80, 255}}, {230, {0, 0, 0, 255}},
      {255, {0, 0, 0, 255}}};
  for (const auto& [index, entry] : telling) {
    EXPECT_EQ(palette[static_cast<std::size_t>(index)], entry) << index;
  }
}

TEST(Quantize, PaletteColoursComeBackAsTheirIndexWithoutNoise) {
  // Every distinct colour of the palette (entries 0 to 230; 231 to 255 repeat black), scattered
  // so that unlike colours are neighbours. Exact matches leave no error to spread.
  const auto palette = palmPalette();
  std::vector<int> order(231);
  for (int i = 0; i < 231; ++i) {
    order[static_cast<std::size_t>(i)] = i;
  }
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  ToolkitBitmap source;
  createBitmap(source, 21, 11, 32, false, {2835, 2835});
  for (int n = 0; n < 231; ++n) {
    const PaletteEntry& e = palette[static_cast<std::size_t>(order[static_cast<std::size_t>(n)])];
    std::uint8_t* p = source.row(n / 21) + (n % 21) * 4;
    p[0] = e.blue;
    p[1] = e.green;
    p[2] = e.red;
    p[3] = 17;  // alpha plays no part
  }
  ToolkitBitmap quantized;
  quantizeToPalette(source, quantized, palette);
  ASSERT_EQ(quantized.bitsPerPixel(), 8);
  ASSERT_EQ(bitmapSize(quantized), (BitmapSize{21, 11}));
  EXPECT_EQ(quantized.resolution(), (Resolution{2835, 2835}));
  EXPECT_EQ(quantized.palette(), palette);
  for (int n = 0; n < 231; ++n) {
    EXPECT_EQ(quantized.row(n / 21)[n % 21], order[static_cast<std::size_t>(n)]) << n;
  }
}

class QuantizeFlatGrey : public ::testing::TestWithParam<int> {};

TEST_P(QuantizeFlatGrey, DithersToAMixWithTheSameMean) {
  const int grey = GetParam();
  const auto palette = palmPalette();
  const ToolkitBitmap source = greyPicture(Rows(64, std::vector<int>(64, grey)));
  ToolkitBitmap quantized;
  quantizeToPalette(source, quantized, palette);
  std::array<double, 3> sum{};
  std::map<int, int> used;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const PaletteEntry& e = palette[quantized.row(y)[x]];
      sum[0] += e.blue;
      sum[1] += e.green;
      sum[2] += e.red;
      ++used[quantized.row(y)[x]];
    }
  }
  for (double channel : sum) {
    EXPECT_NEAR(channel / (64 * 64), grey, 1.0);
  }
  EXPECT_GE(used.size(), 2u) << "a grey between entries needs a mix";
}

// Between the palette's greys: 128 lies between 0x77 and 0x88, 100 between 0x66 and 0x77, 200
// between 0xBB and 0xC0, 30 between 0x22 and 0x33.
INSTANTIATE_TEST_SUITE_P(Greys, QuantizeFlatGrey, ::testing::Values(128, 100, 200, 30));

TEST(Quantize, OddRowsRunRightToLeft) {
  // Black and white only. Row 0 is exact. Row 1 (120 120) is taken from the right: 120 becomes
  // black, and 7/16 of its error lifts the left pixel to 120 + 52.5 -> white. Left to right would
  // give black then white.
  const ToolkitBitmap source = greyPicture({{0, 0}, {120, 120}});
  ToolkitBitmap quantized;
  quantizeToPalette(source, quantized, greyPalette({0, 255}));
  EXPECT_EQ(indices(quantized), (Rows{{0, 0}, {1, 0}}));

  const ToolkitBitmap single = greyPicture({{120, 120}});
  quantizeToPalette(single, quantized, greyPalette({0, 255}));
  EXPECT_EQ(indices(quantized), (Rows{{0, 1}})) << "row 0 runs left to right";
}

TEST(Quantize, SpreadsTheErrorInSixteenthsAndTruncates) {
  // Black and white, all pixels 120; errors in sixteenths:
  //   (0,0): 120 -> black, e = 120: (1,0) += 840, (0,1) += 600, (1,1) += 120.
  //   (1,0): (1920 + 840)/16 = 172.5 -> 172 -> white, e = -83: (0,1) += -249, (1,1) += -415.
  //   row 1 from the right: (1,1): (1920 + 120 - 415)/16 = 101.6 -> 101 -> black, e = 101:
  //   (0,1) += 707. (0,1): (1920 + 600 - 249 + 707)/16 = 186.1 -> white.
  const ToolkitBitmap source = greyPicture({{120, 120}, {120, 120}});
  ToolkitBitmap quantized;
  quantizeToPalette(source, quantized, greyPalette({0, 255}));
  EXPECT_EQ(indices(quantized), (Rows{{0, 1}, {1, 0}}));
}

TEST(Quantize, TiesGoToTheLowestIndex) {
  struct Case {
    std::vector<PaletteEntry> palette;
    int grey;
    int expected;
  };
  const Case cases[] = {
      {greyPalette({20, 10}), 15, 0},  // equally far from both: the first entry
      {greyPalette({10, 20}), 15, 0},
      {greyPalette({99, 10, 20}), 15, 1},
      {palmPalette(), 0, 230},  // black is entries 230 to 255
  };
  for (const Case& c : cases) {
    const ToolkitBitmap source = greyPicture({{c.grey}});
    ToolkitBitmap quantized;
    quantizeToPalette(source, quantized, c.palette);
    EXPECT_EQ(quantized.row(0)[0], c.expected)
        << c.grey << " against entry 0 = " << int{c.palette[0].blue};
  }
}

TEST(Quantize, AColourClassKeepsTheEntryOfItsFirstColour) {
  // 1 and 6 share the class of 0..7 (top five bits 0). Alone, 1 is nearest 0 and 6 nearest 7.
  // Whichever comes first decides for both; the error it passes on (+1 or -1, 7/16 of it) keeps
  // the second pixel inside the class.
  const auto palette = greyPalette({0, 7, 255});
  ToolkitBitmap quantized;
  quantizeToPalette(greyPicture({{1, 6}}), quantized, palette);
  EXPECT_EQ(indices(quantized), (Rows{{0, 0}}));
  quantizeToPalette(greyPicture({{6, 1}}), quantized, palette);
  EXPECT_EQ(indices(quantized), (Rows{{1, 1}}));
  // In a new call the class is looked up afresh.
  quantizeToPalette(greyPicture({{6}}), quantized, palette);
  EXPECT_EQ(indices(quantized), (Rows{{1}}));
}

// The rule again with the error kept as exact binary fractions in doubles, to compare with on a
// random picture: both directions, every edge, the cache.
ToolkitBitmap slowQuantize(const ToolkitBitmap& source, const std::vector<PaletteEntry>& palette) {
  const int w = source.width();
  const int h = source.height();
  std::vector<double> error(static_cast<std::size_t>(w * h * 3), 0.0);
  std::map<int, int> cache;
  ToolkitBitmap out;
  createBitmap(out, w, h, 8, false, {});
  for (int y = 0; y < h; ++y) {
    const int dir = y % 2 == 0 ? 1 : -1;
    for (int n = 0; n < w; ++n) {
      const int x = dir == 1 ? n : w - 1 - n;
      int v[3];
      for (int c = 0; c < 3; ++c) {
        const double value =
            source.row(y)[x * 4 + c] + error[static_cast<std::size_t>((y * w + x) * 3 + c)];
        v[c] = static_cast<int>(std::clamp(value, 0.0, 255.0));
      }
      const int key = (v[0] >> 3) << 10 | (v[1] >> 3) << 5 | (v[2] >> 3);
      if (!cache.contains(key)) {
        int best = 0;
        long bestDistance = -1;
        for (int i = 0; i < 256; ++i) {
          const PaletteEntry& e = palette[static_cast<std::size_t>(i)];
          const long d = (e.blue - v[0]) * (e.blue - v[0]) + (e.green - v[1]) * (e.green - v[1]) +
                         (e.red - v[2]) * (e.red - v[2]);
          if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
          }
        }
        cache[key] = best;
      }
      const int index = cache[key];
      out.row(y)[x] = static_cast<std::uint8_t>(index);
      const PaletteEntry& e = palette[static_cast<std::size_t>(index)];
      const int err[3] = {v[0] - e.blue, v[1] - e.green, v[2] - e.red};
      const struct {
        int dx, dy, sixteenths;
      } targets[] = {{dir, 0, 7}, {-dir, 1, 3}, {0, 1, 5}, {dir, 1, 1}};
      for (const auto& t : targets) {
        const int tx = x + t.dx;
        const int ty = y + t.dy;
        if (tx < 0 || tx >= w || ty >= h) {
          continue;
        }
        for (int c = 0; c < 3; ++c) {
          error[static_cast<std::size_t>((ty * w + tx) * 3 + c)] += err[c] * t.sixteenths / 16.0;
        }
      }
    }
  }
  return out;
}

TEST(Quantize, MatchesTheRuleOnARandomPicture) {
  ToolkitBitmap source;
  createBitmap(source, 37, 23, 32, false, {});
  std::mt19937 random(11);
  for (std::uint8_t& byte : source.pixels()) {
    byte = static_cast<std::uint8_t>(random());
  }
  // The Palm palette, and random colours with some repeated, so that the search meets uneven
  // spacing and ties between distinct entries.
  std::vector<PaletteEntry> scattered(256);
  for (PaletteEntry& e : scattered) {
    e = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
         static_cast<std::uint8_t>(random()), 0};
  }
  for (int i = 200; i < 256; ++i) {
    scattered[static_cast<std::size_t>(i)] = scattered[static_cast<std::size_t>(i - 100)];
  }
  // And one without a repeated colour, where every entry can be the nearest one.
  std::vector<PaletteEntry> distinct(256);
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    distinct[i] = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                   static_cast<std::uint8_t>(i), 0};
  }
  for (const auto& palette : {palmPalette(), scattered, distinct}) {
    const ToolkitBitmap expected = slowQuantize(source, palette);
    ToolkitBitmap quantized;
    quantizeToPalette(source, quantized, palette);
    EXPECT_TRUE(std::equal(quantized.pixels().begin(), quantized.pixels().end(),
                           expected.pixels().begin()));
  }
}

TEST(Quantize, MatchesTheRuleOnAShadedPhotoSizedPicture) {
  // Smooth shading with grain over the whole colour cube: every row long enough for the error to
  // travel, and thousands of colour classes, most with one possible entry and some with several.
  ToolkitBitmap source;
  createBitmap(source, 160, 160, 32, false, {});
  std::mt19937 random(5);
  for (int y = 0; y < 160; ++y) {
    for (int x = 0; x < 160; ++x) {
      std::uint8_t* p = source.row(y) + 4 * x;
      const int grain = static_cast<int>(random() % 25) - 12;
      p[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / 159 + grain, 0, 255));
      p[1] = static_cast<std::uint8_t>(std::clamp(y * 255 / 159 - grain, 0, 255));
      p[2] = static_cast<std::uint8_t>(std::clamp((x + y) * 255 / 318 + grain, 0, 255));
      p[3] = 255;
    }
  }
  const auto palette = palmPalette();
  const ToolkitBitmap expected = slowQuantize(source, palette);
  ToolkitBitmap quantized;
  quantizeToPalette(source, quantized, palette);
  EXPECT_TRUE(
      std::equal(quantized.pixels().begin(), quantized.pixels().end(), expected.pixels().begin()));
}

TEST(Quantize, RefusesAnIndexedSourceAndAShortPalette) {
  ToolkitBitmap indexed;
  createBitmap(indexed, 2, 2, 8, false, {});
  ToolkitBitmap colour;
  createBitmap(colour, 2, 2, 32, false, {});
  ToolkitBitmap out;
  const auto palette = palmPalette();
  for (auto attempt : {std::pair{&indexed, std::span(palette)},
                       std::pair{&colour, std::span(palette).first(255)}}) {
    try {
      quantizeToPalette(*attempt.first, out, attempt.second);
      ADD_FAILURE() << "no exception";
    } catch (const PLTextException& e) {
      EXPECT_EQ(e.code(), kToolkitErrArgument);
    }
  }
}

}  // namespace
