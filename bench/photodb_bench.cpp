// Time to save a list of finished photos, reported per photo.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "photodb/photo_database.h"

namespace {

// Each channel is shifted by i and wraps at 256, so the pictures differ from one another for any
// count up to 256.
PhotoList makePhotos(int count) {
  PhotoList list;
  for (int i = 0; i < count; ++i) {
    auto photo = std::make_unique<PhotoEntry>();
    photo->image = std::make_unique<ToolkitBitmap>();
    createBitmap(*photo->image, 160, 160, 32, false, {});
    for (int y = 0; y < 160; ++y) {
      std::uint8_t* row = photo->image->row(y);
      for (int x = 0; x < 160; ++x) {
        row[4 * x] = static_cast<std::uint8_t>(x + i);
        row[4 * x + 1] = static_cast<std::uint8_t>(y * 3 + i);
        row[4 * x + 2] = static_cast<std::uint8_t>((x ^ y) + i * 7);
        row[4 * x + 3] = 255;
      }
    }
    // Numbers run on without gaps or repeats: 100 photos take 2001 to 2100.
    photo->photoId = 2001 + i;
    list.append(std::move(photo));
  }
  return list;
}

void BM_SavePhotoDatabase(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const PhotoList list = makePhotos(count);
  // The process id keeps benchmarks running at the same time from saving to one file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("quendrel-bench-" + std::to_string(getpid()) + ".pdb");
  // The list is built before the loop, so only saving is timed; from the second pass on, the path
  // already exists.
  for (auto _ : state) {
    savePhotoDatabase(list, path.string());
  }
  std::filesystem::remove(path);
  // Count times iterations over time, then inverted: 10 passes of 100 photos in 2 s give 500 per
  // second, shown as 0.002 s.
  state.counters["per_photo"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_SavePhotoDatabase)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
