// The photo being edited: what the window shows, what Finalize stores and what the command-line
// tool stores are the same pixels, and a step that fails changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "editing/photo_editing.h"
#include "editing/photo_editor.h"
#include "tests/common/temp_dir.h"

namespace {

// Pixels that tell where they are, at a depth of 8, 24 or 32 bits.
ToolkitBitmap positionPicture(int width, int height, int bits) {
  ToolkitBitmap picture;
  if (bits == 8) {
    createBitmap(picture, width, height, 8, false, {});
    std::vector<PaletteEntry> palette(256);
    for (int i = 0; i < 256; ++i) {
      palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                    static_cast<std::uint8_t>(i * 7), 0};
    }
    setPalette(picture, palette);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        picture.row(y)[x] = static_cast<std::uint8_t>(x ^ y);
      }
    }
    return picture;
  }
  createBitmap(picture, width, height, 32, false, {});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = picture.row(y) + 4 * x;
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>((x >> 8) * 16 + (y >> 8));
      p[3] = 255;
    }
  }
  if (bits != 32) {
    ToolkitBitmap other;
    copyBitmap(other, picture, bits);
    return other;
  }
  return picture;
}

bool samePixels(const ToolkitBitmap& a, const ToolkitBitmap& b) {
  return bitmapSize(a) == bitmapSize(b) && a.bitsPerPixel() == b.bitsPerPixel() &&
         std::equal(a.pixels().begin(), a.pixels().end(), b.pixels().begin());
}

struct EditCase {
  int width;
  int height;
  int bits;
  int zoom;
  int panX;
  int panY;
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << "@" << c.bits << " zoom " << c.zoom << " pan " << c.panX
      << "," << c.panY;
}

class EditorCrop : public testing::TestWithParam<EditCase> {};

TEST_P(EditorCrop, PreviewFinalizeAndTheToolsCropAgree) {
  const EditCase& c = GetParam();
  ToolkitBitmap picture = positionPicture(c.width, c.height, c.bits);
  ToolkitBitmap expected;
  PhotoEditor::finalCrop(picture, c.zoom, c.panX, c.panY, expected);
  ASSERT_EQ(bitmapSize(expected), (BitmapSize{160, 160}));
  ASSERT_EQ(expected.bitsPerPixel(), 32);

  PhotoEditor editor;
  editor.edit(picture, 0, 0, 0);
  editor.setZoom(c.zoom);
  editor.panTo(PanAxis::Horizontal, c.panX);
  editor.panTo(PanAxis::Vertical, c.panY);
  editor.updatePreview();
  EXPECT_EQ(bitmapSize(editor.working()),
            workingSizeForZoom(BitmapSize{c.width, c.height}, c.zoom));
  EXPECT_TRUE(samePixels(editor.preview(), expected)) << "the preview is what is stored";

  editor.finalize();
  EXPECT_TRUE(samePixels(picture, expected)) << "Finalize stores the tool's crop";
  EXPECT_EQ(editor.zoom(), 0);
  EXPECT_EQ(editor.pan(PanAxis::Horizontal), 0);
  EXPECT_TRUE(samePixels(editor.preview(), expected)) << "and shows it";
}

INSTANTIATE_TEST_SUITE_P(
    Crops, EditorCrop,
    testing::Values(EditCase{640, 480, 32, 0, 50, 50}, EditCase{640, 480, 24, 30, 80, 20},
                    EditCase{300, 500, 8, 0, 50, 100}, EditCase{1200, 1100, 24, 7, 100, 0},
                    EditCase{320, 160, 32, 100, 0, 70}, EditCase{160, 160, 32, 0, 100, 100}));

// The working picture is the picture at 32 bits resized to the zoom's working size, also for a
// large photo below 32 bits that the editor converts only once, and also after the photo changed in
// place.
class EditorWorking : public testing::TestWithParam<int> {};

TEST_P(EditorWorking, MatchesTheResizeForTheZoomAcrossZoomsAndChanges) {
  ToolkitBitmap picture = positionPicture(1200, 900, GetParam());  // large enough to keep
  const auto workingIsTheResize = [&picture](const PhotoEditor& editor) {
    const BitmapSize size = workingSizeForZoom(bitmapSize(picture), editor.zoom());
    ToolkitBitmap at32;
    copyBitmap(at32, picture, 32);
    ToolkitBitmap expected;
    resizeBitmapInto(at32, expected, size.width, size.height);
    return samePixels(editor.working(), expected);
  };
  PhotoEditor editor;
  editor.edit(picture, 0, 0, 0);
  for (int position : {0, 7, 0}) {
    editor.setZoom(position);
    EXPECT_TRUE(workingIsTheResize(editor)) << "zoom " << position;
  }
  // The photo changed in place: same object, same buffer, same size.
  const std::uint8_t* buffer = picture.pixels().data();
  for (int y = 0; y < picture.height(); ++y) {
    picture.row(y)[0] ^= 0x5A;
  }
  ASSERT_EQ(picture.pixels().data(), buffer);
  editor.setZoom(0);
  EXPECT_TRUE(workingIsTheResize(editor)) << "after the photo changed";
}

INSTANTIATE_TEST_SUITE_P(Depths, EditorWorking, testing::Values(8, 24, 32));

// While a zoom is dragged the preview approximates the zoom's crop from a reduced copy; the zoom
// itself and the working picture wait for the release.
TEST(EditorApproximatePreview, FollowsTheZoomCloselyAndChangesNothingElse) {
  // A smooth picture, large enough to be reduced: the approximation differs only slightly.
  ToolkitBitmap picture;
  createBitmap(picture, 1600, 1200, 32, false, {});
  for (int y = 0; y < 1200; ++y) {
    for (int x = 0; x < 1600; ++x) {
      std::uint8_t* p = picture.row(y) + 4 * x;
      p[0] = static_cast<std::uint8_t>(x * 255 / 1599);
      p[1] = static_cast<std::uint8_t>(y * 255 / 1199);
      p[2] = static_cast<std::uint8_t>((x + y) * 255 / 2798);
      p[3] = 255;
    }
  }
  PhotoEditor editor;
  editor.edit(picture, 0, 30, 70);
  const BitmapSize working = bitmapSize(editor.working());
  for (int zoom : {0, 40, 100}) {
    editor.previewZoomApproximately(zoom);
    const ToolkitBitmap approximate = editor.preview();
    EXPECT_EQ(editor.zoom(), 0);
    EXPECT_EQ(bitmapSize(editor.working()), working);
    ToolkitBitmap exact;
    PhotoEditor::finalCrop(picture, zoom, 30, 70, exact);
    ASSERT_EQ(bitmapSize(approximate), bitmapSize(exact)) << "zoom " << zoom;
    double difference = 0;
    for (int y = 0; y < 160; ++y) {
      for (int x = 0; x < 160 * 4; ++x) {
        difference += std::abs(approximate.row(y)[x] - exact.row(y)[x]);
      }
    }
    EXPECT_LT(difference / (160.0 * 160 * 4), 3.0) << "zoom " << zoom;
  }
  editor.setZoom(100);
  ToolkitBitmap exact;
  PhotoEditor::finalCrop(picture, 100, 30, 70, exact);
  EXPECT_TRUE(samePixels(editor.preview(), exact)) << "the release shows the exact crop";
}

// Steps move the crop origin by whole pixels; a step past the end moves nothing.
TEST(EditorSteps, MoveTheOriginAndStopAtTheEnds) {
  ToolkitBitmap picture = positionPicture(640, 480, 32);
  PhotoEditor editor;
  EXPECT_EQ(editor.stepCrop(PanAxis::Horizontal, kLineStep), 0) << "nothing edited";
  editor.edit(picture, 0, 0, 0);  // working 213 × 160: 53 pixels to pan across
  EXPECT_EQ(editor.stepCrop(PanAxis::Horizontal, kPageStep), 37);
  EXPECT_EQ(editor.cropOrigin(PanAxis::Horizontal), 20);
  EXPECT_EQ(editor.stepCrop(PanAxis::Horizontal, -kLineStep), 33);
  EXPECT_EQ(editor.cropOrigin(PanAxis::Horizontal), 18);
  editor.panTo(PanAxis::Horizontal, 100);
  EXPECT_EQ(editor.stepCrop(PanAxis::Horizontal, kLineStep), -1);
  EXPECT_EQ(editor.cropOrigin(PanAxis::Horizontal), 53);
  EXPECT_EQ(editor.stepCrop(PanAxis::Vertical, kLineStep), -1) << "no overflow downwards";
  EXPECT_EQ(editor.cropOrigin(PanAxis::Vertical), 0);
}

// A zoom or a Finalize the toolkit cannot make throws and leaves picture, positions, working
// picture and preview as they were.
TEST(EditorFailure, LeavesEverythingAsItWas) {
  ToolkitBitmap picture;
  // 160 × 70000 fits; five times that (800 × 350000) is above the toolkit's pixel limit.
  createBitmap(picture, 160, 70000, 8, false, {});
  PhotoEditor editor;
  editor.edit(picture, 0, 0, 40);
  const ToolkitBitmap preview = editor.preview();
  EXPECT_THROW(editor.setZoom(100), PLTextException);
  EXPECT_EQ(editor.zoom(), 0);
  EXPECT_EQ(editor.pan(PanAxis::Vertical), 40);
  EXPECT_EQ(bitmapSize(editor.working()), (BitmapSize{160, 70000}));
  EXPECT_TRUE(samePixels(editor.preview(), preview));

  // Finalize at a zoom that could be made for the picture as it was: the photo grew since (as if
  // memory had run out), and Finalize keeps it.
  ToolkitBitmap small = positionPicture(200, 200, 32);
  editor.edit(small, 100, 0, 0);
  createBitmap(small, 160, 70000, 8, false, {});
  EXPECT_THROW(editor.finalize(), PLTextException);
  EXPECT_EQ(bitmapSize(small), (BitmapSize{160, 70000}));
  EXPECT_EQ(editor.zoom(), 100);
  EXPECT_EQ(bitmapSize(editor.working()), (BitmapSize{800, 800}));
}

// A photo taken from a file with transparency is what a viewer shows: the picture over white,
// flattened before the enlarge, so that the enlarged edges blend into white and not into the colour
// hidden under the transparent pixels.
TEST(DecodeAndEnlarge, PutsATransparentPictureOverWhiteBeforeTheEnlarge) {
  // 16 × 16: a hidden green background, a red left half at alpha 128; opaque: the same, alpha 255.
  for (const bool opaque : {false, true}) {
    ToolkitBitmap picture;
    createBitmap(picture, 16, 16, 32, true, {});
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        std::uint8_t* p = picture.row(y) + 4 * x;
        const bool red = x < 8;
        p[1] = red ? 0 : 255;
        p[2] = red ? 255 : 0;
        p[3] = opaque ? 255 : red ? 128 : 0;
      }
    }
    TempDir dir;
    const std::string path = dir.file("alpha.png");
    writePngFile(path, picture);
    ToolkitBitmap enlarged;
    decodeAndEnlarge(path, enlarged);
    ASSERT_EQ(bitmapSize(enlarged), (BitmapSize{160, 160}));
    EXPECT_FALSE(enlarged.hasAlpha());
    const std::uint8_t* left = enlarged.row(80) + 4 * 10;
    const std::uint8_t* right = enlarged.row(80) + 4 * 150;
    if (opaque) {
      EXPECT_EQ((std::vector<int>{left[0], left[1], left[2]}), (std::vector<int>{0, 0, 255}));
      EXPECT_EQ((std::vector<int>{right[0], right[1], right[2]}), (std::vector<int>{0, 255, 0}));
    } else {
      // (0 × 128 + 255 × 127 + 127) / 255 = 127 for blue and green; red stays 255.
      EXPECT_EQ((std::vector<int>{left[0], left[1], left[2]}), (std::vector<int>{127, 127, 255}));
      EXPECT_EQ((std::vector<int>{right[0], right[1], right[2]}),
                (std::vector<int>{255, 255, 255}));
    }
  }
}

}  // namespace
