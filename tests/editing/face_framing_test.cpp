// The framing rule: the zoom and pan whose square shows a face as a caller's photo, measured with
// the same geometry that cuts the square.
#include "editing/face_framing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "editing/photo_geometry.h"

namespace {

// The face as the square at framing shows it, in the square's pixels.
struct InSquare {
  double width = 0;
  double centreX = 0;
  double eyesY = 0;
  double panStepX = 0;  // pixels one pan position moves the square
  double panStepY = 0;
};

InSquare inSquare(BitmapSize picture, const FaceBox& face, const Framing& framing) {
  const BitmapSize working = workingSizeForZoom(enlargedSize(picture), framing.zoom);
  const double sx = static_cast<double>(working.width) / picture.width;
  const double sy = static_cast<double>(working.height) / picture.height;
  const int originX = clampCropOrigin(cropOriginForPan(working.width, framing.panX), working.width);
  const int originY = cropOriginForPan(working.height, framing.panY);
  return {face.width * sx, (face.x + face.width / 2.0) * sx - originX,
          (face.y + face.height * kEyeLineInBox) * sy - originY,
          (working.width - kPhotoSide) / 100.0, (working.height - kPhotoSide) / 100.0};
}

// Where the picture's edges and the zoom's ends leave it free, the face sits as the rule says,
// within half the step of one position; where they stop it, the framing is pinned there.
struct FramingCase {
  const char* name;
  BitmapSize picture;
  FaceBox face;
  int zoom = -1;  // -1: free, else the zoom it must be pinned at
  int panX = -1;  // -1: free, else the pan it must be pinned at
  int panY = -1;
};

void PrintTo(const FramingCase& c, std::ostream* os) {
  *os << c.name;
}

class FramingTest : public testing::TestWithParam<FramingCase> {};

TEST_P(FramingTest, ShowsHeadAndShoulders) {
  const FramingCase& c = GetParam();
  const Framing framing = frameFace(c.picture, c.face);
  const InSquare shown = inSquare(c.picture, c.face, framing);
  if (c.zoom < 0) {
    // One zoom position changes the width by a fifth of a percent or so of the fit: a pixel or two.
    EXPECT_NEAR(shown.width, kFramedFaceWidth, 2.0) << "zoom " << framing.zoom;
  } else {
    EXPECT_EQ(framing.zoom, c.zoom);
  }
  if (c.panX < 0) {
    EXPECT_NEAR(shown.centreX, kPhotoSide / 2.0, shown.panStepX / 2 + 1) << "pan " << framing.panX;
  } else {
    EXPECT_EQ(framing.panX, c.panX);
  }
  if (c.panY < 0) {
    EXPECT_NEAR(shown.eyesY, kFramedEyeRow, shown.panStepY / 2 + 1) << "pan " << framing.panY;
  } else {
    EXPECT_EQ(framing.panY, c.panY);
  }
  EXPECT_GE(framing.zoom, 0);
  EXPECT_LE(framing.zoom, kMaxZoomPosition);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, FramingTest,
    testing::Values(
        FramingCase{"OffCentreLandscape", {4000, 3000}, {2400, 900, 600, 600}},
        FramingCase{"OffCentrePortrait", {3000, 4000}, {700, 1300, 500, 520}},
        FramingCase{"SmallEnlargedPicture", {120, 90}, {40, 30, 30, 30}},
        // Smaller than a sixth of the square even at the largest zoom.
        FramingCase{"TinyFace", {6000, 4000}, {3000, 2000, 40, 40}, kMaxZoomPosition},
        // Wider than the square already at zoom 0: zoom 0, still centred on the face.
        FramingCase{"FaceFillsThePicture", {1000, 1400}, {100, 500, 800, 800}, 0, -1, -1},
        // The square cannot go past the picture's edges.
        FramingCase{"AtTheTopLeftCorner", {4000, 3000}, {0, 0, 500, 500}, -1, 0, 0},
        FramingCase{"AtTheBottomRightCorner", {4000, 3000}, {3500, 2500, 500, 500}, -1, 100, 100},
        // A square picture at zoom 0 is the square itself: no room to pan either way.
        FramingCase{"NoRoomToPan", {800, 800}, {0, 0, 800, 800}, 0, 50, 50}),
    [](const testing::TestParamInfo<FramingCase>& info) { return info.param.name; });

// Faces found on the enlarged copy of a small picture are framed in the picture's own pixels, the
// way the command-line tool reports them; a picture its EXIF turn swapped comes out upright.
TEST(FrameFaces, BoxesOfTheEnlargedPictureAreFramedInTheUprightPicture) {
  for (const BitmapSize stored : {BitmapSize{120, 90}, BitmapSize{90, 120}}) {
    const BitmapSize enlarged = enlargedSize({120, 90});
    ASSERT_NE(enlarged, (BitmapSize{120, 90})) << "the picture must be one that is enlarged";
    const BitmapSize upright = uprightSize(stored, enlarged);
    EXPECT_EQ(upright, (BitmapSize{120, 90})) << stored.width << " x " << stored.height;

    const double scale = static_cast<double>(enlarged.width) / upright.width;
    const FaceBox onEnlarged{static_cast<int>(40 * scale), static_cast<int>(30 * scale),
                             static_cast<int>(30 * scale), static_cast<int>(30 * scale)};
    const FaceBox largest{0, 0, static_cast<int>(60 * scale), static_cast<int>(60 * scale)};
    const std::vector<FaceFraming> framed = frameFaces({largest, onEnlarged}, enlarged, upright);
    ASSERT_EQ(framed.size(), 2u);
    EXPECT_EQ(framed[0].face, (FaceBox{0, 0, 60, 60})) << "the order given is kept";
    EXPECT_EQ(framed[1].face, (FaceBox{40, 30, 30, 30}));
    EXPECT_EQ(framed[1].framing, frameFace(upright, FaceBox{40, 30, 30, 30}));
  }
}

}  // namespace
