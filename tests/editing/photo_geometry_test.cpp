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
