// Box resizing: sizes, lines, threads and a slow reference rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging/toolkit.h"
#include "resized_rows.h"

namespace {

struct Pixel {
  std::uint8_t blue, green, red, alpha;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

void PrintTo(const Pixel& p, std::ostream* os) {
  *os << "(" << int{p.blue} << "," << int{p.green} << "," << int{p.red} << "," << int{p.alpha}
      << ")";
}

Pixel pixelAt(const ToolkitBitmap& bitmap, int x, int y) {
  Pixel p;
  std::memcpy(&p, bitmap.row(y) + static_cast<std::size_t>(x) * 4, 4);
  return p;
}

void setPixel(ToolkitBitmap& bitmap, int x, int y, Pixel p) {
  std::memcpy(bitmap.row(y) + static_cast<std::size_t>(x) * 4, &p, 4);
}

// A grey line, the same value in all four channels, along one axis.
ToolkitBitmap line(const std::vector<int>& values, bool horizontal) {
  ToolkitBitmap bitmap;
  const int n = static_cast<int>(values.size());
  createBitmap(bitmap, horizontal ? n : 1, horizontal ? 1 : n, 32, false, {});
  for (int i = 0; i < n; ++i) {
    const auto v = static_cast<std::uint8_t>(values[static_cast<std::size_t>(i)]);
    setPixel(bitmap, horizontal ? i : 0, horizontal ? 0 : i, {v, v, v, v});
  }
  return bitmap;
}

struct LineCase {
  const char* name;
  std::vector<int> values;
  std::vector<int> expected;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<int> zerosThen(int zeros, int last) {
  std::vector<int> values(static_cast<std::size_t>(zeros), 0);
  values.push_back(last);
  return values;
}

// Each case worked by hand from the weight rule. Per axis: s = new/old; r = 0.5, or 0.5/s when
// shrinking; t = min(s, 1); output i is centred on source k = (i + 0.5)/s - 0.5 and reads
// floor(k - r) .. ceil(k + r) clipped to the source; a pixel j inside the box (|t(k - j)| <= 0.5)
// weighs trunc(256 t); all but the window's last get weight * 256 / total, the last the rest.
// Byte = (sum of weight * byte + 128) / 256.
const LineCase kLineCases[] = {
    // 4 -> 2: s = 0.5, r = 1, t = 0.5, box weight 128.
    //   i=0: k=0.5, window 0..2: |0.5*0.5|, |0.5*-0.5| <= 0.5, |0.5*-1.5| not: 128 128 | 0
    //   i=1: k=2.5, window 1..3: 0 128 | 128
    //   (10*128 + 21*128 + 128)/256 = 16 (15.5 rounds up); (200+255)/2 = 227.5 -> 228.
    {"FourToTwo", {10, 21, 200, 255}, {16, 228}},
    // 2 -> 5: s = 2.5, r = 0.5, t = 1, box weight 256. k = 0.4 i - 0.3:
    //   i=0: k=-0.3 -> 256 | 0;  i=1: k=0.1 -> 256 | 0;
    //   i=2: k=0.5, both at distance 0.5 -> 256 256 of 512 -> 128 | 128;
    //   i=3: k=0.9 -> 0 | 256;   i=4: k=1.3 -> 0 | 256.
    {"TwoToFive", {10, 21}, {10, 10, 16, 21, 21}},
    // 3 -> 7: s = 7/3, r = 0.5, t = 1. k = 3(i + 0.5)/7 - 0.5 = -0.29, 0.14, 0.57, 1.0, 1.43,
    // 1.86, 2.29: only the source pixel within 0.5 weighs, so each output copies one source pixel:
    //   i=0,1: window 0..1 -> 256 | 0;  i=2,3,4: window 0..2 -> 0 256 | 0;
    //   i=5,6: window 1..2 -> 0 | 256.
    {"ThreeToSeven", {10, 100, 250}, {10, 10, 100, 100, 100, 250, 250}},
    // 3 -> 2: s = 2/3, r = 0.75, t = 2/3, box weight 170.
    //   i=0: k=0.25, window 0..1, j=1 at |2/3 * 0.75| = 0.5 still inside: 170 170 -> 128 | 128
    //   i=1: k=1.75, window 1..2 likewise -> 128 | 128
    {"ThreeToTwo", {10, 21, 40}, {16, 31}},
    // 7 -> 3: s = 3/7, r = 7/6, t = 3/7, box weight trunc(109.7) = 109; widest window 5.
    //   i=0: k=0.67, window 0..2: 109 109 0 of 218 -> 128 128 | 0
    //   i=1: k=3, window 1..5: 0 109 109 109 0 of 327 -> 0 85 85 85 | 1: the window's last pixel
    //        takes the remainder although it lies outside the box.
    //   i=2: k=5.33, window 4..6: 0 109 109 -> 0 128 | 128
    //   (10+20)/2 = 15; (85*(30+40+50) + 60 + 128)/256 = 40.6 -> 40; (60+70)/2 = 65.
    {"SevenToThree", {10, 20, 30, 40, 50, 60, 70}, {15, 40, 65}},
    // 300 -> 1: t = 1/300 truncates the box weight to 0; with every pixel equally weighted the
    // shares 256/300 round to 0 and the window's last pixel (299) takes all 256.
    {"ShrinkBeyond256", zerosThen(299, 77), {77}},
};

class ResizeLine : public ::testing::TestWithParam<std::tuple<LineCase, bool>> {};

TEST_P(ResizeLine, FollowsTheWeightRule) {
  const auto& [c, horizontal] = GetParam();
  ToolkitBitmap bitmap = line(c.values, horizontal);
  const int n = static_cast<int>(c.expected.size());
  resizeBitmap(bitmap, horizontal ? n : 1, horizontal ? 1 : n);
  ASSERT_EQ(bitmapSize(bitmap), (BitmapSize{horizontal ? n : 1, horizontal ? 1 : n}));
  for (int i = 0; i < n; ++i) {
    const auto v = static_cast<std::uint8_t>(c.expected[static_cast<std::size_t>(i)]);
    EXPECT_EQ(pixelAt(bitmap, horizontal ? i : 0, horizontal ? 0 : i), (Pixel{v, v, v, v}))
        << "output " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(HandWorked, ResizeLine,
                         ::testing::Combine(::testing::ValuesIn(kLineCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Horizontally" : "Vertically");
                         });

TEST(Resize, ChannelsAreFilteredIndependently) {
  ToolkitBitmap bitmap;
  createBitmap(bitmap, 2, 1, 32, true, {});
  setPixel(bitmap, 0, 0, {10, 20, 30, 40});
  setPixel(bitmap, 1, 0, {51, 60, 71, 80});
  resizeBitmap(bitmap, 5, 1);
  // Output 2 sits half way: (a + b + 1) / 2 per channel, as in TwoToFive.
  EXPECT_EQ(pixelAt(bitmap, 2, 0), (Pixel{31, 40, 51, 60}));
  EXPECT_EQ(pixelAt(bitmap, 0, 0), (Pixel{10, 20, 30, 40}));
  EXPECT_EQ(pixelAt(bitmap, 4, 0), (Pixel{51, 60, 71, 80}));
  EXPECT_TRUE(bitmap.hasAlpha());
}

TEST(Resize, HorizontalPassComesFirst) {
  // 3 x 2 -> 2 x 5. Rows first: row 0 (0 2 0) -> (1 1) by 3 -> 2; row 1 stays 3. Then the middle
  // output row of 2 -> 5 halves 1 and 3: (128 + 384 + 128)/256 = 2.
  // Columns first would give the middle column (2 3) -> 3 there, and then (2 3 2) -> (3 3).
  ToolkitBitmap bitmap;
  createBitmap(bitmap, 3, 2, 32, false, {});
  const std::uint8_t rows[2][3] = {{0, 2, 0}, {3, 3, 3}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const std::uint8_t v = rows[y][x];
      setPixel(bitmap, x, y, {v, v, v, 255});
    }
  }
  resizeBitmap(bitmap, 2, 5);
  const std::uint8_t expected[5] = {1, 1, 2, 3, 3};
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 2; ++x) {
      EXPECT_EQ(pixelAt(bitmap, x, y), (Pixel{expected[y], expected[y], expected[y], 255}))
          << x << "," << y;
    }
  }
}

struct SizeCase {
  int width, height, newWidth, newHeight;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << "->" << c.newWidth << "x" << c.newHeight;
}

class ResizeSize : public ::testing::TestWithParam<SizeCase> {};

// The working sizes of the zoom and enlarge examples. The weights of every output pixel add up to
// 256, so a flat colour stays exactly that colour at any size.
TEST_P(ResizeSize, GivesTheRequestedSizeAndKeepsAFlatColour) {
  const SizeCase& c = GetParam();
  ToolkitBitmap bitmap;
  createBitmap(bitmap, c.width, c.height, 32, false, {});
  const Pixel colour{37, 99, 180, 255};
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      setPixel(bitmap, x, y, colour);
    }
  }
  resizeBitmap(bitmap, c.newWidth, c.newHeight);
  ASSERT_EQ(bitmapSize(bitmap), (BitmapSize{c.newWidth, c.newHeight}));
  ASSERT_EQ(bitmap.bitsPerPixel(), 32);
  for (int y = 0; y < c.newHeight; ++y) {
    for (int x = 0; x < c.newWidth; ++x) {
      ASSERT_EQ(pixelAt(bitmap, x, y), colour) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    ZoomAndEnlargeExamples, ResizeSize,
    ::testing::Values(SizeCase{100, 50, 320, 160}, SizeCase{100, 50, 960, 480},
                      SizeCase{100, 50, 1600, 800}, SizeCase{640, 480, 213, 160},
                      SizeCase{640, 480, 221, 166}, SizeCase{640, 480, 1066, 799},
                      SizeCase{50, 100, 160, 320}, SizeCase{100, 30, 533, 160},
                      SizeCase{160, 100, 256, 160}, SizeCase{120, 120, 160, 160},
                      SizeCase{160, 160, 78, 78}, SizeCase{5000, 3, 7, 2}));

// The weight rule written out the slow way, one output byte at a time, as a second opinion on the
// tables, the 16-bit lanes, the ring of rows and the bands.
std::vector<std::pair<int, int>> slowWeights(int oldSize, int newSize, int i) {
  const double s = static_cast<double>(newSize) / oldSize;
  const double r = s < 1 ? 0.5 / s : 0.5;
  const double t = std::min(s, 1.0);
  const double k = (i + 0.5) / s - 0.5;
  int lo = std::max(0, static_cast<int>(std::floor(k - r)));
  const int hi = std::min(oldSize - 1, static_cast<int>(std::ceil(k + r)));
  if (hi - lo + 1 > 2 * static_cast<int>(std::ceil(r)) + 1) {
    ++lo;
  }
  const int w = std::max(1, static_cast<int>(256 * t));
  int total = 0;
  for (int j = lo; j <= hi; ++j) {
    total += std::fabs(t * (k - j)) <= 0.5 ? w : 0;
  }
  std::vector<std::pair<int, int>> out;
  int given = 0;
  for (int j = lo; j < hi; ++j) {
    const int share = (std::fabs(t * (k - j)) <= 0.5 ? w : 0) * 256 / total;
    out.emplace_back(j, share);
    given += share;
  }
  out.emplace_back(hi, 256 - given);
  return out;
}

ToolkitBitmap slowResize(const ToolkitBitmap& in, int newWidth, int newHeight) {
  ToolkitBitmap across;
  createBitmap(across, newWidth, in.height(), 32, false, {});
  for (int x = 0; x < newWidth; ++x) {
    const auto weights = slowWeights(in.width(), newWidth, x);
    for (int y = 0; y < in.height(); ++y) {
      for (int c = 0; c < 4; ++c) {
        int sum = 128;
        for (auto [j, w] : weights) {
          sum += w * in.row(y)[j * 4 + c];
        }
        across.row(y)[x * 4 + c] = static_cast<std::uint8_t>(sum / 256);
      }
    }
  }
  ToolkitBitmap out;
  createBitmap(out, newWidth, newHeight, 32, false, {});
  for (int y = 0; y < newHeight; ++y) {
    const auto weights = slowWeights(in.height(), newHeight, y);
    for (int x = 0; x < newWidth * 4; ++x) {
      int sum = 128;
      for (auto [j, w] : weights) {
        sum += w * across.row(j)[x];
      }
      out.row(y)[x] = static_cast<std::uint8_t>(sum / 256);
    }
  }
  return out;
}

class ResizeAgainstSlowRule : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ResizeAgainstSlowRule, MatchesByteForByteWithOneThreadAndWithFour) {
  const SizeCase& c = GetParam();
  ToolkitBitmap noise;
  createBitmap(noise, c.width, c.height, 32, false, {});
  std::mt19937 random(c.width * 7919 + c.height);
  for (std::uint8_t& byte : noise.pixels()) {
    byte = static_cast<std::uint8_t>(random());
  }
  const ToolkitBitmap expected = slowResize(noise, c.newWidth, c.newHeight);
  for (int threads : {1, 4}) {
    ToolkitBitmap bitmap;
    copyBitmap(bitmap, noise, 0);
    resizeBitmap(bitmap, c.newWidth, c.newHeight, threads);
    ASSERT_EQ(bitmapSize(bitmap), (BitmapSize{c.newWidth, c.newHeight}));
    EXPECT_TRUE(
        std::equal(bitmap.pixels().begin(), bitmap.pixels().end(), expected.pixels().begin()))
        << threads << " threads";
  }
  {
    // The portable row loop, which a processor without AVX2 runs.
    struct Avx2Back {
      ~Avx2Back() { allowAvx2Resize(true); }
    } back;
    allowAvx2Resize(false);
    ToolkitBitmap bitmap;
    copyBitmap(bitmap, noise, 0);
    resizeBitmap(bitmap, c.newWidth, c.newHeight, 1);
    EXPECT_TRUE(
        std::equal(bitmap.pixels().begin(), bitmap.pixels().end(), expected.pixels().begin()))
        << "without AVX2";
  }
  // From a source that stays: the same pixels, and the source untouched.
  const ToolkitBitmap before = noise;
  ToolkitBitmap into;
  resizeBitmapInto(noise, into, c.newWidth, c.newHeight);
  ASSERT_EQ(bitmapSize(into), (BitmapSize{c.newWidth, c.newHeight}));
  EXPECT_TRUE(std::equal(into.pixels().begin(), into.pixels().end(), expected.pixels().begin()));
  EXPECT_TRUE(std::equal(noise.pixels().begin(), noise.pixels().end(), before.pixels().begin()));
}

INSTANTIATE_TEST_SUITE_P(Noise, ResizeAgainstSlowRule,
                         ::testing::Values(SizeCase{600, 400, 120, 80},  // the 5x shrink
                                           SizeCase{600, 400, 24, 16},   // the 25x shrink
                                           SizeCase{37, 23, 160, 101},   // enlarging
                                           SizeCase{300, 3, 7, 500},     // shrink one way only
                                           // a thumbnail: the window narrows to three
                                           SizeCase{160, 160, 78, 78}, SizeCase{1, 1, 3, 2},
                                           SizeCase{9, 9, 9, 4}, SizeCase{700, 500, 333, 211},
                                           // boxes of exactly four and eight pixels
                                           SizeCase{640, 40, 160, 10}, SizeCase{2000, 24, 250, 3}));

// Sizes that differ in one of the four numbers, more of them than the plans kept, twice round:
// each resize must use its own weights, whatever was resized before it.
TEST(Resize, EachPairOfSizesGetsItsOwnWeights) {
  ToolkitBitmap noise;
  createBitmap(noise, 41, 29, 32, false, {});
  std::mt19937 random(3);
  for (std::uint8_t& byte : noise.pixels()) {
    byte = static_cast<std::uint8_t>(random());
  }
  ToolkitBitmap tall;
  createBitmap(tall, 41, 30, 32, false, {});
  std::copy_n(noise.pixels().begin(), tall.pixels().size() - 41 * 4, tall.pixels().begin());
  const struct {
    const ToolkitBitmap* source;
    int width, height;
  } sizes[] = {{&noise, 20, 14}, {&noise, 21, 14}, {&noise, 20, 15},
               {&tall, 20, 14},  {&noise, 14, 20}, {&tall, 21, 15}};
  for (int round = 0; round < 2; ++round) {
    for (const auto& size : sizes) {
      const ToolkitBitmap expected = slowResize(*size.source, size.width, size.height);
      ToolkitBitmap resized;
      resizeBitmapInto(*size.source, resized, size.width, size.height, 1);
      EXPECT_TRUE(
          std::equal(resized.pixels().begin(), resized.pixels().end(), expected.pixels().begin()))
          << size.source->height() << " rows to " << size.width << " x " << size.height;
    }
  }
}

TEST(Resize, RefusesOtherDepthsAndEmptySizes) {
  ToolkitBitmap indexed;
  createBitmap(indexed, 4, 4, 8, false, {});
  ToolkitBitmap colour;
  createBitmap(colour, 4, 4, 32, false, {});
  ToolkitBitmap empty;
  struct Attempt {
    ToolkitBitmap* bitmap;
    int width, height;
  };
  for (const Attempt& a : {Attempt{&indexed, 2, 2}, Attempt{&colour, 0, 2}, Attempt{&colour, 2, -1},
                           Attempt{&empty, 2, 2}}) {
    try {
      resizeBitmap(*a.bitmap, a.width, a.height);
      ADD_FAILURE() << "no exception for " << a.width << "x" << a.height;
    } catch (const PLTextException& e) {
      EXPECT_EQ(e.code(), kToolkitErrArgument);
    }
  }
  EXPECT_EQ(bitmapSize(colour), (BitmapSize{4, 4}));
}

}  // namespace
