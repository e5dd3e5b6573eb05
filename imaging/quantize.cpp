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
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <vector>

#include "imaging/toolkit.h"

namespace {

constexpr int kPaletteSize = 256;
constexpr int kClasses = 1 << 15;
constexpr std::int16_t kUnknown = -1;

// Searching all 256 entries for each new colour class would dominate the call on small pictures
// (a dithered photo of 160 x 160 meets some 5000 classes). The colour cube is therefore cut into
// 8 x 8 x 8 cells of 32 levels, and each cell gets the list of entries that can be nearest to some
// colour inside it: those whose nearest point of the cell is no farther than the smallest farthest
// point of any entry. The entry nearest to a colour is on its cell's list, and so is every entry
// equally near, so the search over the list (kept in index order) gives the same answer, ties
// included, as the search over the whole palette.
//
// The lists depend on the palette alone, and every photo is quantized to the same one, so they are
// built once, in full, and then only read (by any number of threads at once).
constexpr int kCellShift = 5;
constexpr int kCellsPerAxis = 256 >> kCellShift;
constexpr int kCells = kCellsPerAxis * kCellsPerAxis * kCellsPerAxis;
constexpr int kCellWidth = 1 << kCellShift;

class NearestEntryFinder {
 public:
  explicit NearestEntryFinder(std::span<const PaletteEntry> palette) {
    // A cell of a photo-like palette keeps a dozen or so entries; the pool grows when it must.
    candidates_.reserve(static_cast<std::size_t>(kCells) * 16);
    for (int i = 0; i < kPaletteSize; ++i) {
      const PaletteEntry& e = palette[static_cast<std::size_t>(i)];
      colours_[static_cast<std::size_t>(i)] = {e.blue, e.green, e.red};
    }
    // Per channel and per cell along that channel, each entry's squared distance to the cell's
    // nearest and farthest level: the cell searches then only add them up.
    for (int channel = 0; channel < 3; ++channel) {
      for (int k = 0; k < kCellsPerAxis; ++k) {
        const int low = k * kCellWidth;
        const int high = low + kCellWidth - 1;
        AxisDistances& axis = axes_[static_cast<std::size_t>(channel * kCellsPerAxis + k)];
        for (int i = 0; i < kPaletteSize; ++i) {
          const int level =
              colours_[static_cast<std::size_t>(i)][static_cast<std::size_t>(channel)];
          const int inside = std::max(0, low - level) + std::max(0, level - high);
          const int outside = std::max(level - low, high - level);
          axis.near[static_cast<std::size_t>(i)] = inside * inside;
          axis.far[static_cast<std::size_t>(i)] = outside * outside;
        }
      }
    }
    for (int blueCell = 0; blueCell < kCellsPerAxis; ++blueCell) {
      for (int greenCell = 0; greenCell < kCellsPerAxis; ++greenCell) {
        for (int redCell = 0; redCell < kCellsPerAxis; ++redCell) {
          fillCell((blueCell * kCellsPerAxis + greenCell) * kCellsPerAxis + redCell, blueCell,
                   greenCell, redCell);
        }
      }
    }
    candidates_.shrink_to_fit();
  }

  // Whether this finder was built for the given palette.
  bool isFor(std::span<const PaletteEntry> palette) const {
    for (int i = 0; i < kPaletteSize; ++i) {
      const PaletteEntry& e = palette[static_cast<std::size_t>(i)];
      const auto& c = colours_[static_cast<std::size_t>(i)];
      if (c[0] != e.blue || c[1] != e.green || c[2] != e.red) {
        return false;
      }
    }
    return true;
  }

  int colour(int entry, int channel) const {
    return colours_[static_cast<std::size_t>(entry)][static_cast<std::size_t>(channel)];
  }

  // Nearest entry by squared distance over blue, green and red; the lowest index wins a tie.
  int nearest(int blue, int green, int red) const {
    const int cell =
        ((blue >> kCellShift) * kCellsPerAxis + (green >> kCellShift)) * kCellsPerAxis +
        (red >> kCellShift);
    const std::uint8_t* list =
        &candidates_[static_cast<std::size_t>(cellStarts_[static_cast<std::size_t>(cell)])];
    const int count = cellSizes_[static_cast<std::size_t>(cell)];
    int best = list[0];
    int bestDistance = std::numeric_limits<int>::max();
    for (int n = 0; n < count; ++n) {
      const auto& c = colours_[list[n]];
      const int db = c[0] - blue;
      const int dg = c[1] - green;
      const int dr = c[2] - red;
      const int distance = db * db + dg * dg + dr * dr;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = list[n];
      }
    }
    return best;
  }

 private:
  struct AxisDistances {
    std::array<std::int32_t, kPaletteSize> near;
    std::array<std::int32_t, kPaletteSize> far;
  };

  void fillCell(int cell, int blueCell, int greenCell, int redCell) {
    const AxisDistances& b = axes_[static_cast<std::size_t>(blueCell)];
    const AxisDistances& g = axes_[static_cast<std::size_t>(kCellsPerAxis + greenCell)];
    const AxisDistances& r = axes_[static_cast<std::size_t>(2 * kCellsPerAxis + redCell)];
    std::int32_t bound = std::numeric_limits<std::int32_t>::max();
    for (std::size_t i = 0; i < kPaletteSize; ++i) {
      bound = std::min(bound, b.far[i] + g.far[i] + r.far[i]);
    }
    const std::size_t start = candidates_.size();
    candidates_.resize(start + kPaletteSize);
    std::uint8_t* list = &candidates_[start];
    int count = 0;
    for (std::size_t i = 0; i < kPaletteSize; ++i) {
      list[count] = static_cast<std::uint8_t>(i);
      count += b.near[i] + g.near[i] + r.near[i] <= bound ? 1 : 0;
    }
    candidates_.resize(start + static_cast<std::size_t>(count));
    cellStarts_[static_cast<std::size_t>(cell)] = static_cast<std::int32_t>(start);
    cellSizes_[static_cast<std::size_t>(cell)] = static_cast<std::int16_t>(count);
  }

  std::array<std::array<int, 3>, kPaletteSize> colours_;
  std::array<AxisDistances, 3 * kCellsPerAxis> axes_;
  std::array<std::int32_t, kCells> cellStarts_;  // into candidates_
  std::array<std::int16_t, kCells> cellSizes_;
  std::vector<std::uint8_t> candidates_;  // the cells' lists, one after the other
};

// The finder for a palette, built the first time that palette is met. A program uses one palette
// or a few, so the finders are kept for the life of the process; a small list searched in turn is
// enough.
const NearestEntryFinder& finderFor(std::span<const PaletteEntry> palette) {
  static std::mutex mutex;
  static std::vector<std::unique_ptr<const NearestEntryFinder>> finders;
  const std::lock_guard lock(mutex);
  for (const auto& finder : finders) {
    if (finder->isFor(palette)) {
      return *finder;
    }
  }
  finders.push_back(std::make_unique<const NearestEntryFinder>(palette));
  return *finders.back();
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
  createBitmapForOverwrite(result, width, height, 8, false, source.resolution());
  setPalette(result, palette);

  // Pending error of the current and the next row, three channels per pixel, with one spare pixel
  // at each end to take the error that falls off the picture.
  const std::size_t errorSlots = (static_cast<std::size_t>(width) + 2) * 3;
  std::vector<std::int16_t> cache;
  std::vector<int> current;
  std::vector<int> next;
  const NearestEntryFinder* finder = nullptr;
  try {
    finder = &finderFor(palette);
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
    // The 7/16 share for the next pixel of the row stays in registers: it is the one link of the
    // chain from pixel to pixel, and a trip through memory would lengthen it.
    int aheadBlue = 0;
    int aheadGreen = 0;
    int aheadRed = 0;
    for (int n = 0; n < width; ++n) {
      const int x = leftToRight ? n : width - 1 - n;
      const std::uint8_t* pixel = in + static_cast<std::size_t>(x) * 4;
      const int* here = &current[static_cast<std::size_t>(x + 1) * 3];
      const int blue = clampedLevel(pixel[0], here[0] + aheadBlue);
      const int green = clampedLevel(pixel[1], here[1] + aheadGreen);
      const int red = clampedLevel(pixel[2], here[2] + aheadRed);

      const int colourClass = ((blue >> 3) << 10) | ((green >> 3) << 5) | (red >> 3);
      std::int16_t entry = cache[static_cast<std::size_t>(colourClass)];
      if (entry == kUnknown) {
        entry = static_cast<std::int16_t>(finder->nearest(blue, green, red));
        cache[static_cast<std::size_t>(colourClass)] = entry;
      }
      out[x] = static_cast<std::uint8_t>(entry);

      const int error[3] = {blue - finder->colour(entry, 0), green - finder->colour(entry, 1),
                            red - finder->colour(entry, 2)};
      aheadBlue = 7 * error[0];
      aheadGreen = 7 * error[1];
      aheadRed = 7 * error[2];
      int* below = &next[static_cast<std::size_t>(x + 1) * 3];
      int* belowBehind = below - 3 * step;
      int* belowAhead = below + 3 * step;
      for (int c = 0; c < 3; ++c) {
        belowBehind[c] += 3 * error[c];
        below[c] += 5 * error[c];
        belowAhead[c] += error[c];
      }
    }
    current.swap(next);
  }
  swapBitmaps(destination, result);
}
