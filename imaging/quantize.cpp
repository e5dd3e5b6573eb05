// Serpentine Floyd-Steinberg quantization to a given 256-entry palette.
//
// The diffused error is carried in sixteenths, as whole numbers: a pixel's pending error is the sum
// of 7, 3, 5 or 1 times its neighbours' errors, and the value it is matched with is
// (16 * byte + pending) / 16 rounded down, then clamped to 0..255. Nothing is rounded before a
// pixel is reached, so no error is lost on the way; error that would leave the picture is dropped.
//
// The nearest entry of a colour is remembered for the whole call under the colour's class (the top
// five bits of blue, green and red). A class therefore maps to the entry nearest to the first
// colour of that class met, which makes the call cheap: at most 32768 searches, each over the few
// entries that can be nearest to a colour of the class, whatever the size of the picture.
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
// (a dithered photo of 160 x 160 meets some 5000 classes). Each box of the colour cube therefore
// gets the list of entries that can be nearest to some colour inside it: those whose nearest point
// of the box is no farther than the smallest farthest point of any entry. The entry nearest to a
// colour is on its box's list, and so is every entry equally near, so the search over the list
// (kept in index order) gives the same answer, ties included, as the search over the whole
// palette.
//
// The boxes are the colour classes themselves (8 levels a side). Their lists are cut from those of
// 8 x 8 x 8 cells of 32 levels, each class keeping the entries of its cell's list that pass the
// test again for the smaller box. Most classes of a photo-like palette keep a single entry, which
// is then the answer for every colour of the class without any search.
//
// The lists depend on the palette alone, and every photo is quantized to the same one, so they are
// built once, in full, and then only read (by any number of threads at once).
constexpr int kCellShift = 5;
constexpr int kCellsPerAxis = 256 >> kCellShift;
constexpr int kClassShift = 3;

class NearestEntryFinder {
 public:
  explicit NearestEntryFinder(std::span<const PaletteEntry> palette) {
    for (int i = 0; i < kPaletteSize; ++i) {
      const PaletteEntry& e = palette[static_cast<std::size_t>(i)];
      colours_[static_cast<std::size_t>(i)] = {e.blue, e.green, e.red};
      packed_[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(e.blue) |
                                             static_cast<std::uint32_t>(e.green) << 8 |
                                             static_cast<std::uint32_t>(e.red) << 16;
    }
    // Every entry is a candidate of the whole cube; cells, then classes, keep fewer.
    BoxLists cells = listsForBoxes(kCellShift, [](int) {
      static const std::array<std::uint8_t, kPaletteSize> kAll = [] {
        std::array<std::uint8_t, kPaletteSize> all{};
        for (int i = 0; i < kPaletteSize; ++i) {
          all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        }
        return all;
      }();
      return std::span<const std::uint8_t>(kAll);
    });
    // A class is numbered as the colour it holds is classed: blue, green, red, five bits each.
    classes_ = listsForBoxes(kClassShift, [&cells](int colourClass) {
      constexpr int kToCell = kCellShift - kClassShift;
      const int b = (colourClass >> 10) >> kToCell;
      const int g = ((colourClass >> 5) & 31) >> kToCell;
      const int r = (colourClass & 31) >> kToCell;
      return cells.list((b * kCellsPerAxis + g) * kCellsPerAxis + r);
    });
    for (int c = 0; c < kClasses; ++c) {
      const std::span<const std::uint8_t> list = classes_.list(c);
      alone_[static_cast<std::size_t>(c)] = list.size() == 1 ? list[0] : kUnknown;
      // Most lists of several entries have two to four: held in one word, the last entry
      // repeated to fill it (an entry twice gives the same nearest one). A longer list is marked
      // by a first byte above the second, which a list in index order never has.
      std::uint32_t word = 0x00FF;
      if (list.size() <= 4) {
        word = 0;
        for (std::size_t k = 0; k < 4; ++k) {
          word |= std::uint32_t{list[std::min(k, list.size() - 1)]} << (8 * k);
        }
      }
      shortLists_[static_cast<std::size_t>(c)] = word;
    }
    // An entry that repeats the colour of an entry before it is never the nearest: the earlier one
    // is as near and wins the tie, and it is on every list the later one is on. Such an entry can
    // stand for "not known yet" in a cache of bytes, half the size of one of 16-bit entries, so
    // that it stays in the fastest cache of the processor.
    for (int i = kPaletteSize; i-- > 1 && unused_ < 0;) {
      const auto same = [&](const std::array<int, 3>& c) {
        return c == colours_[static_cast<std::size_t>(i)];
      };
      if (std::any_of(colours_.begin(), colours_.begin() + i, same)) {
        unused_ = i;
      }
    }
    if (unused_ >= 0) {
      for (int c = 0; c < kClasses; ++c) {
        const std::int16_t entry = alone_[static_cast<std::size_t>(c)];
        aloneBytes_[static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>(entry == kUnknown ? unused_ : entry);
      }
    }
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

  // Blue, green and red of an entry in the low three bytes of one word: one load for all three.
  std::uint32_t packedColour(int entry) const { return packed_[static_cast<std::size_t>(entry)]; }

  // Per colour class, the entry nearest to every colour of the class where one entry is, else
  // kUnknown.
  const std::array<std::int16_t, kClasses>& entriesOfClasses() const { return alone_; }
  // An entry that is never the nearest, or -1 when every entry can be; with one, the entries of
  // the classes as bytes, the unknown ones as that entry.
  int unusedEntry() const { return unused_; }
  const std::array<std::uint8_t, kClasses>& entriesOfClassesAsBytes() const { return aloneBytes_; }

  // Nearest entry by squared distance over blue, green and red to a colour of colourClass; the
  // lowest index wins a tie.
  int nearest(int colourClass, int blue, int green, int red) const {
    const std::uint32_t word = shortLists_[static_cast<std::size_t>(colourClass)];
    if ((word & 255) <= ((word >> 8) & 255)) {
      // The four entries of a short list, in a fixed number of steps.
      std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
      for (int k = 0; k < 4; ++k) {
        const std::uint32_t entry = (word >> (8 * k)) & 255;
        const std::uint32_t colour = packed_[entry];
        const int db = static_cast<int>(colour & 255) - blue;
        const int dg = static_cast<int>((colour >> 8) & 255) - green;
        const int dr = static_cast<int>(colour >> 16) - red;
        const auto distance = static_cast<std::uint32_t>(db * db + dg * dg + dr * dr);
        best = std::min(best, distance << 8 | entry);
      }
      return static_cast<int>(best & 255);
    }
    const std::span<const std::uint8_t> list = classes_.list(colourClass);
    // The distance (at most 3 × 255², 18 bits) above the entry's index: the smallest key is the
    // nearest entry, and of equally near ones the lowest index, without a branch to mispredict.
    std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
    for (const std::uint8_t entry : list) {
      const auto& c = colours_[entry];
      const int db = c[0] - blue;
      const int dg = c[1] - green;
      const int dr = c[2] - red;
      const auto distance = static_cast<std::uint32_t>(db * db + dg * dg + dr * dr);
      best = std::min(best, distance << 8 | entry);
    }
    return static_cast<int>(best & 255);
  }

 private:
  // One list of entries per box, back to back.
  struct BoxLists {
    std::vector<std::int32_t> starts;  // box b's list is entries[starts[b]] to entries[starts[b+1]]
    std::vector<std::uint8_t> entries;
    std::span<const std::uint8_t> list(int box) const {
      const auto b = static_cast<std::size_t>(box);
      return std::span<const std::uint8_t>(entries).subspan(
          static_cast<std::size_t>(starts[b]), static_cast<std::size_t>(starts[b + 1] - starts[b]));
    }
  };

  // The lists of the boxes 2^shift levels a side, numbered blue outermost and red innermost, each
  // made of the entries of candidates(box) that pass the test for that box.
  template <class Candidates>
  BoxLists listsForBoxes(int shift, Candidates candidates) const {
    const int perAxis = 256 >> shift;
    const int width = 1 << shift;
    // Per channel and box position along it, each entry's squared distance to the box's nearest
    // and farthest level: a box's test then only adds them up.
    std::vector<std::int32_t> nearOf(static_cast<std::size_t>(3 * perAxis * kPaletteSize));
    std::vector<std::int32_t> farOf(nearOf.size());
    for (int channel = 0; channel < 3; ++channel) {
      for (int k = 0; k < perAxis; ++k) {
        const int low = k * width;
        const int high = low + width - 1;
        const std::size_t base = static_cast<std::size_t>((channel * perAxis + k) * kPaletteSize);
        for (int i = 0; i < kPaletteSize; ++i) {
          const int level =
              colours_[static_cast<std::size_t>(i)][static_cast<std::size_t>(channel)];
          const int inside = std::max(0, low - level) + std::max(0, level - high);
          const int outside = std::max(level - low, high - level);
          nearOf[base + static_cast<std::size_t>(i)] = inside * inside;
          farOf[base + static_cast<std::size_t>(i)] = outside * outside;
        }
      }
    }
    const int boxes = perAxis * perAxis * perAxis;
    BoxLists lists;
    lists.starts.reserve(static_cast<std::size_t>(boxes) + 1);
    lists.starts.push_back(0);
    for (int box = 0; box < boxes; ++box) {
      const int k[3] = {box / (perAxis * perAxis), box / perAxis % perAxis, box % perAxis};
      const std::int32_t* near[3];
      const std::int32_t* far[3];
      for (int channel = 0; channel < 3; ++channel) {
        const std::size_t base =
            static_cast<std::size_t>((channel * perAxis + k[channel]) * kPaletteSize);
        near[channel] = &nearOf[base];
        far[channel] = &farOf[base];
      }
      const std::span<const std::uint8_t> from = candidates(box);
      std::int32_t bound = std::numeric_limits<std::int32_t>::max();
      for (const std::uint8_t i : from) {
        bound = std::min(bound, far[0][i] + far[1][i] + far[2][i]);
      }
      for (const std::uint8_t i : from) {
        if (near[0][i] + near[1][i] + near[2][i] <= bound) {
          lists.entries.push_back(i);
        }
      }
      lists.starts.push_back(static_cast<std::int32_t>(lists.entries.size()));
    }
    lists.entries.shrink_to_fit();
    return lists;
  }

  std::array<std::array<int, 3>, kPaletteSize> colours_;
  std::array<std::uint32_t, kPaletteSize> packed_;
  BoxLists classes_;
  std::array<std::int16_t, kClasses> alone_;
  std::array<std::uint32_t, kClasses> shortLists_;  // per class, a list of up to four entries
  int unused_ = -1;
  std::array<std::uint8_t, kClasses> aloneBytes_{};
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

// Quantizes one row after another, in the direction Step (1: left to right, -1: right to left).
template <class Entry>
struct RowQuantizer {
  const NearestEntryFinder& finder;
  Entry* cache;  // the entry of each colour class met so far, else unknown
  Entry unknown;
  int width;

  // pending holds the error the rows above left for this row, below receives what this row leaves
  // for the next one; pixel x is at 3 * x, and both have one spare pixel before the first and
  // after the last.
  template <int Step>
  void run(const std::uint8_t* in, std::uint8_t* out, const int* pending, int* below) const {
    // Each pixel of the next row gets 1, 5 and 3 sixteenths of the errors of its three neighbours
    // above, in the order this row meets them. The parts are added up in registers and the sum is
    // stored once, when the third is known. The 7/16 share for the next pixel of this row stays
    // in registers as well: it is the one link of the chain from pixel to pixel, and a trip
    // through memory would lengthen it.
    int aheadB = 0, aheadG = 0, aheadR = 0;
    int behindB = 0, behindG = 0, behindR = 0;  // the 1 and 5 parts below the previous pixel
    int underB = 0, underG = 0, underR = 0;     // the 1 part below this pixel
    int x = Step > 0 ? 0 : width - 1;
    for (int n = 0; n < width; ++n, x += Step) {
      const std::uint8_t* pixel = in + static_cast<std::size_t>(x) * 4;
      const int* here = pending + 3 * x;
      const int blue = clampedLevel(pixel[0], here[0] + aheadB);
      const int green = clampedLevel(pixel[1], here[1] + aheadG);
      const int red = clampedLevel(pixel[2], here[2] + aheadR);

      const int colourClass = ((blue >> 3) << 10) | ((green >> 3) << 5) | (red >> 3);
      Entry entry = cache[colourClass];
      if (entry == unknown) [[unlikely]] {
        entry = static_cast<Entry>(finder.nearest(colourClass, blue, green, red));
        cache[colourClass] = entry;
      }
      out[x] = static_cast<std::uint8_t>(entry);

      const std::uint32_t colour = finder.packedColour(entry);
      const int errorB = blue - static_cast<int>(colour & 255);
      const int errorG = green - static_cast<int>((colour >> 8) & 255);
      const int errorR = red - static_cast<int>(colour >> 16);
      aheadB = 7 * errorB;
      aheadG = 7 * errorG;
      aheadR = 7 * errorR;
      // The first pixel's previous one is the spare pixel before the row.
      int* previousBelow = below + 3 * (x - Step);
      previousBelow[0] = behindB + 3 * errorB;
      previousBelow[1] = behindG + 3 * errorG;
      previousBelow[2] = behindR + 3 * errorR;
      behindB = underB + 5 * errorB;
      behindG = underG + 5 * errorG;
      behindR = underR + 5 * errorR;
      underB = errorB;
      underG = errorG;
      underR = errorR;
    }
    // The last pixel has no neighbour after it; what would go below the one after it falls off
    // the picture.
    int* lastBelow = below + 3 * (x - Step);
    lastBelow[0] = behindB;
    lastBelow[1] = behindG;
    lastBelow[2] = behindR;
  }
};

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
  std::vector<std::uint8_t> cacheBytes;
  std::vector<int> current;
  std::vector<int> next;
  const NearestEntryFinder* finder = nullptr;
  try {
    finder = &finderFor(palette);
    // Classes with one possible entry start known; the others learn theirs from their first
    // colour.
    if (finder->unusedEntry() >= 0) {
      cacheBytes.assign(finder->entriesOfClassesAsBytes().begin(),
                        finder->entriesOfClassesAsBytes().end());
    } else {
      cache.assign(finder->entriesOfClasses().begin(), finder->entriesOfClasses().end());
    }
    current.assign(errorSlots, 0);
    next.assign(errorSlots, 0);
  } catch (const std::bad_alloc&) {
    throw PLTextException(kToolkitErrNoMemory, "Out of memory.");
  }

  const auto quantizeRows = [&](const auto& row) {
    for (int y = 0; y < height; ++y) {
      if ((y & 1) == 0) {
        row.template run<1>(source.row(y), result.row(y), current.data() + 3, next.data() + 3);
      } else {
        row.template run<-1>(source.row(y), result.row(y), current.data() + 3, next.data() + 3);
      }
      current.swap(next);
    }
  };
  if (!cacheBytes.empty()) {
    quantizeRows(RowQuantizer<std::uint8_t>{
        *finder, cacheBytes.data(), static_cast<std::uint8_t>(finder->unusedEntry()), width});
  } else {
    quantizeRows(RowQuantizer<std::int16_t>{*finder, cache.data(), kUnknown, width});
  }
  swapBitmaps(destination, result);
}
