// The layer's pixels on displays at 100 %, 150 %, 200 % and 300 %: sizes either way, and how a
// picture is drawn at each.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>

#include "ui/display_scale.h"

namespace {

struct ScaleCase {
  const char* name;
  int dpi;
};
void PrintTo(const ScaleCase& c, std::ostream* out) {
  *out << c.name;
}

class AtScale : public testing::TestWithParam<ScaleCase> {
 protected:
  ui::DisplayScale scale{GetParam().dpi};
};

INSTANTIATE_TEST_SUITE_P(Displays, AtScale,
                         testing::Values(ScaleCase{"100%", 96}, ScaleCase{"150%", 144},
                                         ScaleCase{"200%", 192}, ScaleCase{"300%", 288}),
                         [](const auto& info) { return std::to_string(info.param.dpi); });

// A colour for each pixel that no other pixel of the picture has.
std::uint32_t colourAt(int x, int y) {
  return 0xFF000000U | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
}

ToolkitBitmap numberedPicture(int width, int height) {
  ToolkitBitmap picture;
  createBitmap(picture, width, height, 32, false, {});
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(picture.row(y));
    for (int x = 0; x < width; ++x) {
      row[x] = colourAt(x, y);
    }
  }
  return picture;
}

std::uint32_t pixel(const ToolkitBitmap& picture, int x, int y) {
  std::uint32_t value = 0;
  std::memcpy(&value, picture.row(y) + 4 * x, 4);
  return value;
}

// A list's columns fill its inside in the layer's pixels; on the device they must never spill
// over it (a horizontal scroll bar would come) nor leave more than a sliver.
TEST_P(AtScale, ColumnsThatFillTheInsideFitItOnTheDevice) {
  for (int inside = 100; inside < 420; ++inside) {
    for (int other = 40; other < 90; ++other) {
      const int otherOnDevice = scale.toDevice(other);
      const int fill = scale.toLayerFloor(inside) - scale.toLayerCeil(otherOnDevice);
      const int total = scale.toDevice(fill) + otherOnDevice;
      ASSERT_LE(total, inside) << "inside " << inside << ", other column " << other;
      ASSERT_GE(total, inside - 2 * scale.factor() - 1) << "inside " << inside;
    }
  }
}

// A width set in the layer's pixels reads back as it was.
TEST_P(AtScale, AWidthReadsBackAsSet) {
  for (int width = 0; width < 400; ++width) {
    ASSERT_EQ(scale.toLayerCeil(scale.toDevice(width)), width) << width;
    ASSERT_EQ(scale.toLayer(scale.toDevice(width)), width) << width;
  }
}

TEST_P(AtScale, APictureTakesItsSizeAtTheScale) {
  const ToolkitBitmap shown = ui::pictureAtScale(numberedPicture(160, 100), scale);
  EXPECT_EQ(shown.width(), scale.toDevice(160));
  EXPECT_EQ(shown.height(), scale.toDevice(100));
  EXPECT_EQ(shown.bitsPerPixel(), 32);
}

// At a whole factor every pixel becomes a square of its own colour: phone pixels stay sharp.
TEST_P(AtScale, WholeFactorsRepeatEachPixel) {
  if (!scale.whole()) {
    GTEST_SKIP() << "between whole factors";
  }
  const int factor = scale.dpi() / ui::kBaseDpi;
  const ToolkitBitmap shown = ui::pictureAtScale(numberedPicture(40, 30), scale);
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      ASSERT_EQ(pixel(shown, x, y), colourAt(x / factor, y / factor)) << x << "," << y;
    }
  }
}

// Between whole factors every pixel takes the same width: a flat area stays flat, and an edge
// on a whole device pixel stays sharp; only where two pixels share a device pixel do they blend.
TEST(PictureAtScale, BetweenWholeFactorsPixelsKeepOneWidthAndBlendOnlyWhereTheyMeet) {
  ToolkitBitmap halves;
  createBitmap(halves, 160, 4, 32, false, {});
  ToolkitBitmap stripes;
  createBitmap(stripes, 160, 4, 32, false, {});
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 160; ++x) {
      halves.row(y)[4 * x] = x < 80 ? 0 : 255;
      stripes.row(y)[4 * x] = x % 2 == 0 ? 0 : 255;
    }
  }
  const ui::DisplayScale scale(144);
  const ToolkitBitmap shownHalves = ui::pictureAtScale(halves, scale);
  ASSERT_EQ(shownHalves.width(), 240);
  for (int x = 0; x < 240; ++x) {
    EXPECT_EQ(shownHalves.row(2)[4 * x], x < 120 ? 0 : 255) << x;
  }
  // Stripes one pixel wide: every second device pixel is a stripe's own, the others blend the
  // two evenly, so that no stripe looks wider than its neighbour.
  const ToolkitBitmap shownStripes = ui::pictureAtScale(stripes, scale);
  for (int x = 0; x + 2 < 240; x += 3) {
    EXPECT_EQ(shownStripes.row(1)[4 * x], 0) << x;
    EXPECT_NEAR(shownStripes.row(1)[4 * (x + 1)], 128, 1) << x + 1;
    EXPECT_EQ(shownStripes.row(1)[4 * (x + 2)], 255) << x + 2;
  }
}

// A palette picture (the preview as on the phone) is drawn in its colours.
TEST(PictureAtScale, PalettePicturesAreDrawnInTheirColours) {
  ToolkitBitmap indexed;
  createBitmap(indexed, 3, 2, 8, false, {});
  const PaletteEntry colours[] = {{10, 20, 30, 0}, {200, 100, 50, 0}};
  setPalette(indexed, colours);
  indexed.row(1)[2] = 1;
  const ToolkitBitmap shown = ui::pictureAtScale(indexed, ui::DisplayScale(192));
  ASSERT_EQ(shown.width(), 6);
  EXPECT_EQ(pixel(shown, 0, 0) & 0xFFFFFFU, 0x1E140AU);
  EXPECT_EQ(pixel(shown, 5, 3) & 0xFFFFFFU, 0x3264C8U);
  EXPECT_EQ(pixel(shown, 4, 2), pixel(shown, 5, 3));
}

TEST(DisplayScale, ARatioIsTheDpiItStandsFor) {
  EXPECT_EQ(ui::DisplayScale::ofRatio(1.0).dpi(), 96);
  EXPECT_EQ(ui::DisplayScale::ofRatio(1.5).dpi(), 144);
  EXPECT_EQ(ui::DisplayScale::ofRatio(2.0).dpi(), 192);
  EXPECT_TRUE(ui::DisplayScale::ofRatio(2.0).whole());
  EXPECT_FALSE(ui::DisplayScale::ofRatio(1.25).whole());
  EXPECT_EQ(ui::DisplayScale(0).dpi(), 96) << "a display that reports nothing";
}

}  // namespace
