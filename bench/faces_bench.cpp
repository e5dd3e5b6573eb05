// Face detection per photo beside decoding it, on snapshot-like JPEGs of 12 and 24 megapixels
// made from dlib's example faces, and the detectors' settings side by side: the HOG detector on
// copies of several sizes, the CNN on its own, and the search of a picture without a face (both
// HOG copies, then the CNN). Times are CPU time of the calling thread where the toolkit's resize is
// told to use one thread; compare rows with each other, not with a stopwatch on a loaded machine.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

#include "faces/face_finder.h"
#include "tests/faces/face_snapshots.h"

namespace {

// A snapshot of the given size, made once per size for the whole run.
const std::string& snapshotFile(int width, int height) {
  static std::map<long, std::string> files;
  std::string& file = files[static_cast<long>(width) * 100000 + height];
  if (file.empty()) {
    file =
        (std::filesystem::temp_directory_path() /
         ("quendrel-faces-bench-" + std::to_string(width) + "x" + std::to_string(height) + ".jpg"))
            .string();
    SnapshotRecipe recipe{"bench", "2008_001322.jpg", 344, 155, width, height, 0.22, 0.4, 0.38, 1};
    makeSnapshot(recipe, file);
  }
  return file;
}

const std::string& emptyFile(int width, int height) {
  static std::map<long, std::string> files;
  std::string& file = files[static_cast<long>(width) * 100000 + height];
  if (file.empty()) {
    file = (std::filesystem::temp_directory_path() /
            ("quendrel-faces-bench-empty-" + std::to_string(width) + ".jpg"))
               .string();
    makeEmptyPicture({"bench", "frame_000100.jpg", width, height}, file);
  }
  return file;
}

ToolkitBitmap decoded(const std::string& path) {
  ToolkitBitmap picture;
  decodeImageFileAt32(path, picture, {});
  return picture;
}

void BM_Decode(benchmark::State& state) {
  const std::string& file =
      snapshotFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    ToolkitBitmap picture = decoded(file);
    benchmark::DoNotOptimize(picture.pixels().data());
  }
}
BENCHMARK(BM_Decode)->Args({4000, 3000})->Args({6000, 4000})->Unit(benchmark::kMillisecond);

// What quendrel-cli runs for --frame face: the HOG detector on the first copy, the finer copy
// only when that finds nothing, and the CNN only when neither does.
void BM_Detect(benchmark::State& state) {
  const ToolkitBitmap picture =
      decoded(snapshotFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  FaceSearchOptions options;
  options.largestOnly = true;
  std::size_t found = 0;
  for (auto _ : state) {
    found = findFaces(picture, options).size();
  }
  state.counters["faces"] = static_cast<double>(found);
}
BENCHMARK(BM_Detect)->Args({4000, 3000})->Args({6000, 4000})->Unit(benchmark::kMillisecond);

// What the window's Frame Face runs: every face, so both copies are searched.
void BM_DetectEveryFace(benchmark::State& state) {
  const ToolkitBitmap picture = decoded(snapshotFile(4000, 3000));
  std::size_t found = 0;
  for (auto _ : state) {
    found = findFaces(picture).size();
  }
  state.counters["faces"] = static_cast<double>(found);
}
BENCHMARK(BM_DetectEveryFace)->Unit(benchmark::kMillisecond);

// A picture without a face: both detectors run.
void BM_DetectNoFace(benchmark::State& state) {
  const ToolkitBitmap picture = decoded(emptyFile(4000, 3000));
  for (auto _ : state) {
    benchmark::DoNotOptimize(findFaces(picture).size());
  }
}
BENCHMARK(BM_DetectNoFace)->Unit(benchmark::kMillisecond);

// The HOG detector alone, one copy whose longer side is range(0).
void BM_HogSide(benchmark::State& state) {
  const ToolkitBitmap picture = decoded(snapshotFile(4000, 3000));
  const FaceSearchOptions options{
      .hogSide = static_cast<int>(state.range(0)), .hogFineSide = 0, .cnnSide = 0};
  std::size_t found = 0;
  for (auto _ : state) {
    found = findFaces(picture, options).size();
  }
  state.counters["faces"] = static_cast<double>(found);
}
BENCHMARK(BM_HogSide)->Arg(416)->Arg(640)->Arg(800)->Arg(1024)->Unit(benchmark::kMillisecond);

// The CNN alone on copies whose longer side is range(0).
void BM_CnnSide(benchmark::State& state) {
  const ToolkitBitmap picture = decoded(snapshotFile(4000, 3000));
  const FaceSearchOptions options{.hogSide = 0, .cnnSide = static_cast<int>(state.range(0))};
  std::size_t found = 0;
  for (auto _ : state) {
    found = findFaces(picture, options).size();
  }
  state.counters["faces"] = static_cast<double>(found);
}
BENCHMARK(BM_CnnSide)->Arg(200)->Arg(240)->Arg(300)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
