// The face framing's figures on snapshot-like photos: how often the face is framed (the labelled
// face inside the square and filling 30-75 % of its side), how often a picture without a face is
// reported as one, and the detection time. Prints one line per photo and a summary; the detector
// settings can be changed to compare them:
//   faces_accuracy [WIDTHxHEIGHT] [HOG_SIDE] [HOG_FINE_SIDE] [CNN_SIDE]
// The search is quendrel-cli's: the largest face only, so the finer copy is searched only when the
// first finds nothing.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "editing/face_framing.h"
#include "faces/face_finder.h"
#include "tests/faces/face_snapshots.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1600;
  int height = 1200;
  if (argc > 1) {
    std::sscanf(argv[1], "%dx%d", &width, &height);
  }
  FaceSearchOptions options;
  options.largestOnly = true;
  if (argc > 2) {
    options.hogSide = std::atoi(argv[2]);
  }
  if (argc > 3) {
    options.hogFineSide = std::atoi(argv[3]);
  }
  if (argc > 4) {
    options.cnnSide = std::atoi(argv[4]);
  }
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "quendrel-faces-accuracy";
  std::filesystem::create_directories(folder);
  std::printf("pictures %dx%d, HOG on %d then %d, CNN on %d (model %s)\n", width, height,
              options.hogSide, options.hogFineSide, options.cnnSide,
              faceModelAvailable() ? "found" : "missing");

  int framed = 0;
  int total = 0;
  double detecting = 0;
  for (const SnapshotRecipe& recipe : allSnapshotRecipes(width, height)) {
    const std::string path = (folder / "snapshot.jpg").string();
    const FaceBox labelled = makeSnapshot(recipe, path);
    ToolkitBitmap picture;
    decodeImageFileAt32(path, picture, {});
    const auto start = std::chrono::steady_clock::now();
    const std::vector<FaceBox> faces = findFaces(picture, options);
    detecting += secondsSince(start);
    const BitmapSize size = bitmapSize(picture);
    const Framing framing = faces.empty() ? Framing{0, 50, 50} : frameFace(size, faces.front());
    const SquareFit fit = fitInSquare(size, framing, labelled);
    const bool good = !faces.empty() && fit.inside > 0.99 && fit.fill >= 0.3 && fit.fill <= 0.75;
    framed += good ? 1 : 0;
    ++total;
    std::printf("%-32s orientation %d faces %zu inside %.2f fill %.2f %s\n", recipe.name.c_str(),
                recipe.orientation, faces.size(), fit.inside, fit.fill, good ? "framed" : "MISSED");
  }

  int empty = 0;
  int emptyTotal = 0;
  for (const std::string frame : {"frame_000100.jpg", "frame_000130.jpg", "frame_000160.jpg",
                                  "frame_000190.jpg", "frame_000220.jpg", "frame_000250.jpg"}) {
    const std::string path = (folder / "empty.jpg").string();
    makeEmptyPicture({frame, frame, width, height}, path);
    ToolkitBitmap picture;
    decodeImageFileAt32(path, picture, {});
    const std::vector<FaceBox> faces = findFaces(picture, options);
    empty += faces.empty() ? 1 : 0;
    ++emptyTotal;
    std::printf("%-32s faces %zu\n", frame.c_str(), faces.size());
  }
  {
    ToolkitBitmap dogs;
    decodeImageFileAt32(dlibDataFolder() + "/faces/dogs.jpg", dogs, {});
    const std::size_t found = findFaces(dogs, options).size();
    empty += found == 0 ? 1 : 0;
    ++emptyTotal;
    std::printf("%-32s faces %zu\n", "dogs.jpg", found);
  }
  std::filesystem::remove_all(folder);
  std::printf(
      "framed %d of %d (%.0f %%); no face reported in %d of %d without one; "
      "detection %.0f ms a photo\n",
      framed, total, 100.0 * framed / total, empty, emptyTotal, 1000 * detecting / total);
  return 0;
}
