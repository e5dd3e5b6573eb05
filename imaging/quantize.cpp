// Serpentine Floyd-Steinberg quantization to a given 256-entry palette.
//
// The diffused error is carried in sixteenths, as whole numbers: a pixel's pending error is the sum
// of 7, 3, 5 or 1 times its neighbours' errors, and the value it is matched with is
// (16 * byte + pending) / 16 rounded down, then clamped to 0..255. Nothing is rounded before a
// pixel is reached, so no error is lost on the way; error that would leave the picture is dropped.
//
// The nearest entry of a colour is remembered for the whole call under the colour's class (the top
// five bits of blue, green and red). A class therefore maps to the entry nearest to the first
// colour of that class met, which makes the call cheap: at most 32768 searches of the palette,
// whatever the size of the picture.
#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <vector>

#include "imaging/toolkit.h"

namespace {

constexpr int kPaletteSize = 256;
constexpr int kClasses = 1 << 15;
constexpr std::int16_t kUnknown = -1;

// The palette's channels in separate arrays, so that the search runs over them in lanes.
struct PaletteChannels {
  std::array<std::int32_t, kPaletteSize> blue;
  std::array<std::int32_t, kPaletteSize> green;
  std::array<std::int32_t, kPaletteSize> red;
};

// Nearest entry by squared distance over blue, green and red; the lowest index wins a tie.
int nearestEntry(const PaletteChannels& palette, int blue, int green, int red) {
  std::array<std::int32_t, kPaletteSize> distance;
  for (int i = 0; i < kPaletteSize; ++i) {
    const std::int32_t db = palette.blue[i] - blue;
    const std::int32_t dg = palette.green[i] - green;
    const std::int32_t dr = palette.red[i] - red;
    distance[i] = db * db + dg * dg + dr * dr;
  }
  const std::int32_t best = *std::min_element(distance.begin(), distance.end());
  return static_cast<int>(std::find(distance.begin(), distance.end(), best) - distance.begin());
}

int clampedLevel(int byte, int pendingSixteenths) {
  const int sixteenths = byte * 16 + pendingSixteenths;
  if (sixteenths < 0) {
    return 0;
  }
  return std::min(255, sixteenths >> 4);
}

}  // namespace

void quantizeToPalette(const ToolkitBitmap& source, ToolkitBitmap& destination,
                       std::span<const PaletteEntry> palette) {
  if (source.bitsPerPixel() != 32) {
    throw PLTextException(kToolkitErrArgument, "Quantizing needs a 32-bit bitmap.");
  }
  if (palette.size() < kPaletteSize) {
    throw PLTextException(kToolkitErrArgument, "Quantizing needs a palette of 256 entries.");
  }
  const int width = source.width();
  const int height = source.height();
  ToolkitBitmap result;
  createBitmap(result, width, height, 8, false, source.resolution());
  setPalette(result, palette);

  PaletteChannels channels;
  for (int i = 0; i < kPaletteSize; ++i) {
    channels.blue[i] = palette[i].blue;
    channels.green[i] = palette[i].green;
    channels.red[i] = palette[i].red;
  }

  // Pending error of the current and the next row, three channels per pixel, with one spare pixel
  // at each end to take the error that falls off the picture.
  const std::size_t errorSlots = (static_cast<std::size_t>(width) + 2) * 3;
  std::vector<std::int16_t> cache;
  std::vector<int> current;
  std::vector<int> next;
  try {
    cache.assign(kClasses, kUnknown);
    current.assign(errorSlots, 0);
    next.assign(errorSlots, 0);
  } catch (const std::bad_alloc&) {
    throw PLTextException(kToolkitErrNoMemory, "Out of memory.");
  }

  for (int y = 0; y < height; ++y) {
    const bool leftToRight = (y & 1) == 0;
    const int step = leftToRight ? 1 : -1;
    const std::uint8_t* in = source.row(y);
    std::uint8_t* out = result.row(y);
    std::fill(next.begin(), next.end(), 0);
    for (int n = 0; n < width; ++n) {
      const int x = leftToRight ? n : width - 1 - n;
      const std::uint8_t* pixel = in + static_cast<std::size_t>(x) * 4;
      int* here = &current[static_cast<std::size_t>(x + 1) * 3];
      const int blue = clampedLevel(pixel[0], here[0]);
      const int green = clampedLevel(pixel[1], here[1]);
      const int red = clampedLevel(pixel[2], here[2]);

      const int colourClass = ((blue >> 3) << 10) | ((green >> 3) << 5) | (red >> 3);
      std::int16_t entry = cache[static_cast<std::size_t>(colourClass)];
      if (entry == kUnknown) {
        entry = static_cast<std::int16_t>(nearestEntry(channels, blue, green, red));
        cache[static_cast<std::size_t>(colourClass)] = entry;
      }
      out[x] = static_cast<std::uint8_t>(entry);

      const int error[3] = {blue - channels.blue[entry], green - channels.green[entry],
                            red - channels.red[entry]};
      int* ahead = here + 3 * step;
      int* below = &next[static_cast<std::size_t>(x + 1) * 3];
      int* belowBehind = below - 3 * step;
      int* belowAhead = below + 3 * step;
      for (int c = 0; c < 3; ++c) {
        ahead[c] += 7 * error[c];
        belowBehind[c] += 3 * error[c];
        below[c] += 5 * error[c];
        belowAhead[c] += error[c];
      }
    }
    current.swap(next);
  }
  swapBitmaps(destination, result);
}
