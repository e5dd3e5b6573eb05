// The face detector and the framing on snapshot-like photos made from dlib's example faces, with
// the faces' hand-made boxes as the truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <thread>
#include <vector>

#include "editing/face_framing.h"
#include "editing/photo_geometry.h"
#include "faces/face_finder.h"
#include "tests/common/temp_dir.h"
#include "tests/faces/face_snapshots.h"

// Boxes as the failures show them.
static void PrintTo(const FaceBox& box, std::ostream* os) {
  *os << box.x << "," << box.y << " " << box.width << " x " << box.height;
}

namespace {

// The share of the union of two boxes that both cover.
double overlap(const FaceBox& a, const FaceBox& b) {
  const int w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const int h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  if (w <= 0 || h <= 0) {
    return 0;
  }
  const double both = static_cast<double>(w) * h;
  return both /
         (static_cast<double>(a.width) * a.height + static_cast<double>(b.width) * b.height - both);
}

// The picture as the program holds it: decoded upright (EXIF applied) at 32 bits.
ToolkitBitmap upright(const std::string& path) {
  ToolkitBitmap picture;
  decodeImageFileAt32(path, picture, {});
  return picture;
}

struct SnapshotCase {
  SnapshotRecipe recipe;
};

void PrintTo(const SnapshotCase& c, std::ostream* os) {
  *os << c.recipe.name;
}

class SnapshotTest : public testing::TestWithParam<SnapshotCase> {};

// The labelled face is the one found first, and the square framed on it holds it whole and is
// filled by it as a caller's photo should be: 30 to 75 % of its side.
TEST_P(SnapshotTest, FramesTheLabelledFace) {
  const SnapshotRecipe& recipe = GetParam().recipe;
  const TempDir dir;
  const std::string path = dir.file("snapshot.jpg");
  const FaceBox labelled = makeSnapshot(recipe, path);
  const ToolkitBitmap picture = upright(path);
  ASSERT_EQ(bitmapSize(picture), (BitmapSize{recipe.width, recipe.height}));

  const std::vector<FaceBox> faces = findFaces(picture);
  ASSERT_FALSE(faces.empty());
  EXPECT_GT(overlap(faces.front(), labelled), 0.4)
      << "found " << faces.front().x << "," << faces.front().y << " " << faces.front().width
      << " x " << faces.front().height << ", labelled " << labelled.x << "," << labelled.y << " "
      << labelled.width << " x " << labelled.height;

  const Framing framing = frameFace(bitmapSize(picture), faces.front());
  const SquareFit fit = fitInSquare(bitmapSize(picture), framing, labelled);
  EXPECT_GT(fit.inside, 0.99) << "zoom " << framing.zoom << " pan " << framing.panX << ","
                              << framing.panY;
  EXPECT_GE(fit.fill, 0.3);
  EXPECT_LE(fit.fill, 0.75);
}

SnapshotRecipe recipe(const char* name, const char* source, int left, int top, int width,
                      int height, double share, double x, double y, int orientation = 1) {
  return {name, source, left, top, width, height, share, x, y, orientation};
}

INSTANTIATE_TEST_SUITE_P(
    Snapshots, SnapshotTest,
    testing::Values(SnapshotCase{recipe("LandscapeLeft", "2008_002506.jpg", 224, 95, 1200, 900, 0.2,
                                        0.3, 0.35)},
                    SnapshotCase{recipe("LandscapeRightLow", "2008_001322.jpg", 344, 155, 1200, 900,
                                        0.25, 0.72, 0.55)},
                    SnapshotCase{recipe("PortraitSmallFace", "2009_004587.jpg", 154, 46, 900, 1200,
                                        1.0 / 7, 0.4, 0.3)},
                    SnapshotCase{recipe("PortraitLargeFace", "2008_001009.jpg", 125, 214, 900, 1200,
                                        1.0 / 3, 0.55, 0.35)},
                    SnapshotCase{recipe("NearTheTopEdge", "2008_002506.jpg", 329, 78, 1200, 900,
                                        0.22, 0.5, 0.2)},
                    SnapshotCase{recipe("TurnedRight", "2008_001322.jpg", 104, 162, 900, 1200, 0.25,
                                        0.35, 0.4, 6)},
                    SnapshotCase{recipe("TurnedLeft", "2008_002506.jpg", 125, 65, 1200, 900, 0.2,
                                        0.65, 0.4, 8)},
                    SnapshotCase{recipe("UpsideDown", "2009_004587.jpg", 266, 280, 1200, 900, 0.25,
                                        0.4, 0.45, 3)}),
    [](const testing::TestParamInfo<SnapshotCase>& info) { return info.param.recipe.name; });

struct EmptyCase {
  EmptyRecipe recipe;
};

void PrintTo(const EmptyCase& c, std::ostream* os) {
  *os << c.recipe.name;
}

class EmptyPictureTest : public testing::TestWithParam<EmptyCase> {};

TEST_P(EmptyPictureTest, FindsNoFace) {
  const TempDir dir;
  const std::string path = dir.file("room.jpg");
  makeEmptyPicture(GetParam().recipe, path);
  EXPECT_TRUE(findFaces(upright(path)).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, EmptyPictureTest,
    testing::Values(EmptyCase{{"TableLandscape", "frame_000100.jpg", 1200, 900}},
                    EmptyCase{{"OfficePortrait", "frame_000200.jpg", 900, 1200}},
                    EmptyCase{{"Small", "frame_000250.jpg", 320, 240}}),
    [](const testing::TestParamInfo<EmptyCase>& info) { return info.param.recipe.name; });

// Boxes are in the picture's own pixels, whatever size the search was made at: the same photo
// at twice the size gives the same box twice as large.
TEST(FindFaces, BoxesFollowThePictureSize) {
  const TempDir dir;
  const SnapshotRecipe small =
      recipe("Small", "2008_001322.jpg", 344, 155, 800, 600, 0.25, 0.4, 0.4);
  SnapshotRecipe large = small;
  large.width = 3200;
  large.height = 2400;
  const FaceBox smallLabel = makeSnapshot(small, dir.file("small.jpg"));
  const FaceBox largeLabel = makeSnapshot(large, dir.file("large.jpg"));
  const std::vector<FaceBox> smallFaces = findFaces(upright(dir.file("small.jpg")));
  const std::vector<FaceBox> largeFaces = findFaces(upright(dir.file("large.jpg")));
  ASSERT_EQ(smallFaces.size(), 1u);
  ASSERT_EQ(largeFaces.size(), 1u);
  EXPECT_GT(overlap(smallFaces[0], smallLabel), 0.4);
  EXPECT_GT(overlap(largeFaces[0], largeLabel), 0.4);
  EXPECT_NEAR(largeFaces[0].width, 4.0 * smallFaces[0].width, 0.1 * largeFaces[0].width);
}

// Several faces come largest first, each inside the picture.
TEST(FindFaces, LargestFirst) {
  const ToolkitBitmap group = upright(dlibDataFolder() + "/faces/2008_002506.jpg");
  const std::vector<FaceBox> faces = findFaces(group);
  ASSERT_GE(faces.size(), 2u);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    EXPECT_GE(faces[i].x, 0);
    EXPECT_GE(faces[i].y, 0);
    EXPECT_LE(faces[i].x + faces[i].width, group.width());
    EXPECT_LE(faces[i].y + faces[i].height, group.height());
    if (i > 0) {
      EXPECT_LE(faces[i].width * faces[i].height, faces[i - 1].width * faces[i - 1].height);
    }
  }
}

// A face too small for the first copy's search is found on the finer copy, and only there.
TEST(FindFaces, TheFinerCopyFindsFacesTooSmallForTheFirst) {
  const TempDir dir;
  const FaceBox labelled = makeSnapshot(
      recipe("Small", "2008_001322.jpg", 344, 155, 1200, 900, 0.11, 0.6, 0.4), dir.file("s.jpg"));
  const ToolkitBitmap picture = upright(dir.file("s.jpg"));
  FaceSearchOptions hogOnly;
  hogOnly.cnnSide = 0;
  FaceSearchOptions firstCopyOnly = hogOnly;
  firstCopyOnly.hogFineSide = 0;
  EXPECT_TRUE(findFaces(picture, firstCopyOnly).empty());
  const std::vector<FaceBox> faces = findFaces(picture, hogOnly);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_GT(overlap(faces[0], labelled), 0.4);
}

// quendrel-cli asks for the largest face only, the window for every face: the first face is the
// same either way, whichever copy found it. Every face is there once, though both copies search
// the sizes where theirs meet.
TEST(FindFaces, TheLargestAloneIsTheFirstOfEveryFace) {
  const TempDir dir;
  makeSnapshot(recipe("Small", "2008_001322.jpg", 344, 155, 1200, 900, 0.11, 0.6, 0.4),
               dir.file("s.jpg"));
  FaceSearchOptions largestOnly;
  largestOnly.largestOnly = true;
  for (const std::string& path : {dlibDataFolder() + "/faces/2008_002506.jpg",
                                  dlibDataFolder() + "/faces/bald_guys.jpg", dir.file("s.jpg")}) {
    SCOPED_TRACE(path);
    const ToolkitBitmap picture = upright(path);
    const std::vector<FaceBox> every = findFaces(picture);
    const std::vector<FaceBox> largest = findFaces(picture, largestOnly);
    ASSERT_FALSE(largest.empty());
    ASSERT_FALSE(every.empty());
    EXPECT_EQ(largest.front(), every.front());
    EXPECT_LE(largest.size(), every.size());
    for (std::size_t i = 0; i < every.size(); ++i) {
      for (std::size_t j = i + 1; j < every.size(); ++j) {
        EXPECT_LT(overlap(every[i], every[j]), 0.33) << "faces " << i << " and " << j;
      }
    }
  }
}

// The CNN detector loads its model (installed beside this test, as beside the program) and finds
// the face on its own.
TEST(FindFaces, CnnDetectorAlone) {
  ASSERT_TRUE(faceModelAvailable());
  const TempDir dir;
  const FaceBox labelled = makeSnapshot(
      recipe("Cnn", "2008_002506.jpg", 224, 95, 1200, 900, 0.25, 0.4, 0.4), dir.file("s.jpg"));
  FaceSearchOptions cnnOnly;
  cnnOnly.hogSide = 0;
  const std::vector<FaceBox> faces = findFaces(upright(dir.file("s.jpg")), cnnOnly);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_GT(overlap(faces[0], labelled), 0.3);
}

// Photos are searched on several threads at once (make runs one on each core): each search gets
// the same boxes as one made alone, whichever detector finds them. Under ThreadSanitizer this also
// checks the detectors lent to the threads.
TEST(FindFaces, SameFacesFromSeveralThreadsAtOnce) {
  const TempDir dir;
  makeSnapshot(recipe("Threads", "2008_001322.jpg", 344, 155, 800, 600, 0.25, 0.4, 0.4),
               dir.file("face.jpg"));
  makeEmptyPicture({"Threads", "frame_000250.jpg", 320, 240}, dir.file("room.jpg"));
  FaceSearchOptions cnnOnly;
  cnnOnly.hogSide = 0;
  struct Search {
    ToolkitBitmap picture;
    FaceSearchOptions options;
    std::vector<FaceBox> alone;
  };
  std::vector<Search> searches{{upright(dir.file("face.jpg")), {}, {}},
                               {upright(dir.file("face.jpg")), cnnOnly, {}},
                               {upright(dir.file("room.jpg")), {}, {}}};
  for (Search& search : searches) {
    search.alone = findFaces(search.picture, search.options);
  }
  ASSERT_EQ(searches[0].alone.size(), 1u);
  ASSERT_EQ(searches[1].alone.size(), 1u);

  constexpr int kThreads = 4;
  std::vector<std::vector<std::vector<FaceBox>>> found(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (const Search& search : searches) {
        found[t].push_back(findFaces(search.picture, search.options));
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(found[t].size(), searches.size());
    for (std::size_t s = 0; s < searches.size(); ++s) {
      EXPECT_EQ(found[t][s], searches[s].alone) << "thread " << t << ", search " << s;
    }
  }
}

TEST(FindFaces, EmptyPicture) {
  EXPECT_TRUE(findFaces(ToolkitBitmap()).empty());
}

}  // namespace
