// Tests of the zoom, pan, step and crop arithmetic of the photo being edited.
#include <gtest/gtest.h>

#include <ostream>

#include "editing/photo_geometry.h"

void PrintTo(const BitmapSize& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}

struct SizeCase {
  BitmapSize picture;
  int zoom;
  BitmapSize expected;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.picture.width << "x" << c.picture.height << " zoom " << c.zoom;
}

class WorkingSize : public testing::TestWithParam<SizeCase> {};

TEST_P(WorkingSize, FollowsTheZoomFactor) {
  EXPECT_EQ(workingSizeForZoom(GetParam().picture, GetParam().zoom), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, WorkingSize,
    testing::Values(SizeCase{{100, 50}, 0, {320, 160}}, SizeCase{{100, 50}, 50, {960, 480}},
                    SizeCase{{100, 50}, 100, {1600, 800}}, SizeCase{{640, 480}, 0, {213, 160}},
                    SizeCase{{640, 480}, 1, {221, 166}},
                    // 479.99... * 1.666... truncates to 799, not 800
                    SizeCase{{640, 480}, 100, {1066, 799}}, SizeCase{{160, 160}, 0, {160, 160}},
                    SizeCase{{160, 160}, 100, {800, 800}},
                    // portrait: the width is the shorter side
                    SizeCase{{480, 640}, 0, {160, 213}}));

struct EnlargeCase {
  BitmapSize picture;
  BitmapSize expected;
};
void PrintTo(const EnlargeCase& c, std::ostream* os) {
  *os << c.picture.width << "x" << c.picture.height;
}

class Enlarge : public testing::TestWithParam<EnlargeCase> {};

TEST_P(Enlarge, BringsTheShorterSideTo160) {
  EXPECT_EQ(enlargedSize(GetParam().picture), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, Enlarge,
                         testing::Values(
                             // landscape: 160 / 50 * 100 = 320
                             EnlargeCase{{100, 50}, {320, 160}},
                             // 160 / 3 * 7 = 373.33 truncates
                             EnlargeCase{{7, 3}, {373, 160}},
                             // portrait and square use the width
                             EnlargeCase{{50, 100}, {160, 320}}, EnlargeCase{{16, 16}, {160, 160}},
                             // nearly square landscape: 159 stays 159 wide before the raise to 160
                             EnlargeCase{{159, 158}, {161, 160}},
                             // large enough: left alone
                             EnlargeCase{{160, 1000}, {160, 1000}},
                             EnlargeCase{{1000, 160}, {1000, 160}},
                             EnlargeCase{{200, 170}, {200, 170}}));

struct PanCase {
  int extent;
  int position;
  int origin;
};
void PrintTo(const PanCase& c, std::ostream* os) {
  *os << "extent " << c.extent << " position " << c.position;
}

class PanOrigin : public testing::TestWithParam<PanCase> {};

TEST_P(PanOrigin, IsAPercentageOfTheOverflow) {
  EXPECT_EQ(cropOriginForPan(GetParam().extent, GetParam().position), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(Examples, PanOrigin,
                         testing::Values(PanCase{480, 50, 160}, PanCase{480, 100, 320},
                                         // 29 * 0.01 * 100 evaluates just below 29
                                         PanCase{189, 100, 28}, PanCase{160, 100, 0},
                                         PanCase{460, 1, 3}, PanCase{460, 0, 0}));

TEST(ClampCropOrigin, KeepsTheCropInside) {
  EXPECT_EQ(clampCropOrigin(100, 480), 100);
  EXPECT_EQ(clampCropOrigin(330, 480), 320);
  EXPECT_EQ(clampCropOrigin(5, 150), 0);
}

TEST(PanSteps, ForwardFromTheStartMovesTheOriginBeforeThePosition) {
  // Overflow 300: 2 pixels are 0.67 % (position 0), 4 pixels 1.33 % (position 1).
  PanStep first = stepForward(0, 460, kLineStep);
  EXPECT_EQ(first.origin, 2);
  EXPECT_EQ(first.position, 0);
  PanStep second = stepForward(first.origin, 460, kLineStep);
  EXPECT_EQ(second.origin, 4);
  EXPECT_EQ(second.position, 1);
}

TEST(PanSteps, ForwardStopsAtTheEnd) {
  EXPECT_EQ(stepForward(290, 460, kPageStep).origin, 300);
  EXPECT_EQ(stepForward(290, 460, kPageStep).position, 100);
  EXPECT_EQ(stepForward(300, 460, kLineStep).position, -1);
  EXPECT_EQ(stepForward(300, 460, kLineStep).origin, 300);
  // no overflow at all: already at the end
  EXPECT_EQ(stepForward(0, 160, kLineStep).position, -1);
}

TEST(PanSteps, BackStopsAtZero) {
  EXPECT_EQ(stepBack(0, 460, kLineStep).position, 0);
  EXPECT_EQ(stepBack(0, 460, kLineStep).origin, 0);
  EXPECT_EQ(stepBack(15, 460, kPageStep).origin, 0);
  EXPECT_EQ(stepBack(150, 460, kPageStep).origin, 130);
  EXPECT_EQ(stepBack(150, 460, kPageStep).position, 43);  // 130 / 300 = 43.3 %
}

TEST(PreviewCropRect, IsCutAtTheWorkingPicture) {
  EXPECT_EQ(previewCropRect({480, 200}, 320, 40), (CropRect{320, 40, 480, 200}));
  EXPECT_EQ(previewCropRect({480, 200}, 0, 0), (CropRect{0, 0, 160, 160}));
}

// A picture is refused when its working picture at zoom 100, after enlargement, would pass the
// toolkit's pixel limit (2^28). An enlarged picture has a shorter side of 160, five times that at
// zoom 100, so W x 160 fits up to W = 67108 (5W x 800 <= 2^28).
struct FitsCase {
  const char* name;
  BitmapSize decoded;
  bool fits;
};
void PrintTo(const FitsCase& c, std::ostream* os) {
  *os << c.name;
}

class FitsEveryZoom : public testing::TestWithParam<FitsCase> {};

TEST_P(FitsEveryZoom, HoldsTheWorkingPictureAtZoom100ToThePixelLimit) {
  EXPECT_EQ(fitsEveryZoom(GetParam().decoded), GetParam().fits);
  // The sides swapped give the same answer.
  const BitmapSize turned{GetParam().decoded.height, GetParam().decoded.width};
  EXPECT_EQ(fitsEveryZoom(turned), GetParam().fits);
  if (GetParam().fits) {
    EXPECT_NO_THROW(requireFitsEveryZoom(GetParam().decoded));
  } else {
    try {
      requireFitsEveryZoom(GetParam().decoded);
      ADD_FAILURE() << "not refused";
    } catch (const PLTextException& e) {
      EXPECT_EQ(e.code(), kToolkitErrNoMemory);
      EXPECT_EQ(e.text(), "The picture is too large.");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FitsEveryZoom,
    testing::Values(
        // 16000 x 2 enlarges to 1280000 x 160, 6400000 x 800 at zoom 100
        FitsCase{"Strip16000x2", {16000, 2}, false},
        // 108 megapixels: at zoom 100 only 1066 x 800
        FitsCase{"Photo12000x9000", {12000, 9000}, true},
        // the toolkit's own limit, square
        FitsCase{"Square16384", {16384, 16384}, true},
        FitsCase{"Edge67108x160", {67108, 160}, true},
        FitsCase{"Edge67109x160", {67109, 160}, false},
        // enlarged from 2 rows: 838 -> 67040 columns fits, 839 -> 67120 does not
        FitsCase{"Enlarged838x2", {838, 2}, true}, FitsCase{"Enlarged839x2", {839, 2}, false},
        // a side too long for an int once enlarged is refused, not overflowed
        FitsCase{"OneRow", {268435456, 1}, false}, FitsCase{"Tiny", {1, 1}, true}),
    [](const testing::TestParamInfo<FitsCase>& info) { return info.param.name; });
