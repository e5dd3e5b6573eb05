// Benchmarks of the image toolkit's costly operations: decoding a large JPEG, resizing a
// 24-megapixel picture for the zoom, and quantizing to the Palm palette for saving.
//
// With QUENDREL_BENCH_DIR set (bench/compare_peers.sh does this) the inputs are the files the
// peers get too: photo.jpg (6000 x 4000), q160.png and q1200.png (160 x 160 and 1200 x 800).
// Without it the pictures are made here and the JPEG benchmark is skipped.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "imaging/toolkit.h"
#include "photodb/palm_palette.h"

namespace {

std::string inputPath(const char* name) {
  const char* dir = std::getenv("QUENDREL_BENCH_DIR");
  return dir == nullptr ? std::string() : std::string(dir) + "/" + name;
}

// Smooth shading with a little grain, so that quantizing meets the spread of colours a photo has.
ToolkitBitmap syntheticPhoto(int width, int height) {
  ToolkitBitmap bitmap;
  createBitmap(bitmap, width, height, 32, false, {});
  std::mt19937 random(1);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* p = bitmap.row(y);
    for (int x = 0; x < width; ++x, p += 4) {
      const double u = static_cast<double>(x) / width;
      const double v = static_cast<double>(y) / height;
      const int grain = static_cast<int>(random() % 17) - 8;
      const double channels[3] = {128 + 100 * std::sin(6 * u + 2 * v),
                                  128 + 100 * std::cos(5 * v - 3 * u), 255 * u * v};
      for (int c = 0; c < 3; ++c) {
        p[c] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(channels[c]) + grain, 0, 255));
      }
      p[3] = 255;
    }
  }
  return bitmap;
}

// The named input at 32 bits, or a synthetic picture of the given size.
const ToolkitBitmap& picture(const char* name, int width, int height) {
  static std::vector<std::pair<std::string, ToolkitBitmap>> loaded;
  for (const auto& [key, bitmap] : loaded) {
    if (key == name) {
      return bitmap;
    }
  }
  ToolkitBitmap bitmap;
  const std::string path = inputPath(name);
  if (path.empty()) {
    bitmap = syntheticPhoto(width, height);
  } else {
    ToolkitBitmap decoded;
    decodeImageFile(path, decoded);
    copyBitmap(bitmap, decoded, 32);
  }
  loaded.emplace_back(name, std::move(bitmap));
  return loaded.back().second;
}

void decodeJpeg(benchmark::State& state) {
  const std::string path = inputPath("photo.jpg");
  if (path.empty()) {
    state.SkipWithError("QUENDREL_BENCH_DIR is not set");
    return;
  }
  for (auto _ : state) {
    ToolkitBitmap bitmap;
    decodeImageFile(path, bitmap);
    benchmark::DoNotOptimize(bitmap.pixels().data());
  }
}
BENCHMARK(decodeJpeg)->Name("Decode/Jpeg6000x4000")->Unit(benchmark::kMillisecond);

void resize(benchmark::State& state, int width, int height) {
  const ToolkitBitmap& photo = picture("photo.jpg", 6000, 4000);
  const auto threads = static_cast<int>(state.range(0));
  ToolkitBitmap work;
  for (auto _ : state) {
    state.PauseTiming();
    copyBitmap(work, photo, 0);
    state.ResumeTiming();
    resizeBitmap(work, width, height, threads);
    benchmark::DoNotOptimize(work.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * photo.width() * photo.height());
}
BENCHMARK_CAPTURE(resize, 6000x4000to1200x800, 1200, 800)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(resize, 6000x4000to240x160, 240, 160)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void quantize(benchmark::State& state, const char* name, int width, int height) {
  const ToolkitBitmap& source = picture(name, width, height);
  const std::span<const PaletteEntry> palette = palmPalette();
  ToolkitBitmap quantized;
  for (auto _ : state) {
    quantizeToPalette(source, quantized, palette);
    benchmark::DoNotOptimize(quantized.pixels().data());
  }
  // Items are pixels, so the reported rate shows whether the cost per pixel stays flat.
  state.SetItemsProcessed(state.iterations() * source.width() * source.height());
}
BENCHMARK_CAPTURE(quantize, 160x160, "q160.png", 160, 160)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(quantize, 1200x800, "q1200.png", 1200, 800)->Unit(benchmark::kMicrosecond);

}  // namespace
