// Box-filter resize with 8-bit fixed-point weights, horizontal pass first.
//
// For each axis the weights are worked out once, in double precision, into a table: output
// position i reads `taps` consecutive source pixels from start[i] on, each with an integer weight,
// the weights of one position adding up to exactly 256. The passes are then integer loops. Because
// the weights add up to 256 and none is negative, a weighted sum plus the rounding term never
// exceeds 255 * 256 + 128 and fits a 16-bit lane; the loops work on eight such lanes at a time.
//
// The two passes are interleaved: each band of output rows keeps a small ring of horizontally
// resized rows and fills it on demand, so the intermediate picture is never held whole and each
// band can run on its own thread. ResizedRows runs the same two loops over rows as a decoder hands
// them over, for a part of the result only.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "imaging/internal/resized_rows.h"
#include "imaging/toolkit.h"

namespace {

using U8x8 = std::uint8_t __attribute__((vector_size(8)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));

constexpr int kOne = 256;  // the weights of one output pixel add up to this

struct AxisWeights {
  int taps = 0;                        // source pixels read per output pixel
  std::vector<int> start;              // first source pixel of each output pixel
  std::vector<std::uint16_t> weights;  // taps weights per output pixel, zero outside the window
};

// The same weights in the narrowest window that holds every output pixel's nonzero ones. The
// window is laid out wide enough for the box and its rounding at either end, but a shrink by about
// two leaves two of its five taps at zero for every pixel; a zero weight adds nothing to a sum, so
// the narrower window gives the same pixels for less work.
AxisWeights trimmed(const AxisWeights& axis, int oldSize) {
  const std::size_t count = axis.start.size();
  const auto taps = static_cast<std::size_t>(axis.taps);
  std::vector<std::size_t> firstUsed(count);
  std::size_t narrowest = 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t* w = &axis.weights[i * taps];
    std::size_t first = 0;
    while (first + 1 < taps && w[first] == 0) {
      ++first;
    }
    std::size_t last = taps - 1;
    while (last > first && w[last] == 0) {
      --last;
    }
    firstUsed[i] = first;
    narrowest = std::max(narrowest, last - first + 1);
  }
  if (narrowest == taps) {
    return axis;
  }
  AxisWeights narrow;
  narrow.taps = static_cast<int>(narrowest);
  narrow.start.resize(count);
  narrow.weights.assign(count * narrowest, 0);
  for (std::size_t i = 0; i < count; ++i) {
    // Kept inside the picture: moved back from its end, the window still holds the nonzero ones.
    const int start = std::min(axis.start[i] + static_cast<int>(firstUsed[i]),
                               oldSize - static_cast<int>(narrowest));
    narrow.start[i] = start;
    for (std::size_t k = 0; k < narrowest; ++k) {
      const int from = start + static_cast<int>(k) - axis.start[i];
      if (from >= 0 && from < axis.taps) {
        narrow.weights[i * narrowest + k] = axis.weights[i * taps + static_cast<std::size_t>(from)];
      }
    }
  }
  return narrow;
}

AxisWeights planAxis(int oldSize, int newSize) {
  const double scale = static_cast<double>(newSize) / static_cast<double>(oldSize);
  const double radius = scale < 1.0 ? 0.5 / scale : 0.5;
  const double stretch = std::min(scale, 1.0);
  const int widest = 2 * static_cast<int>(std::ceil(radius)) + 1;
  // Every pixel inside the box gets the same weight before normalisation, so its value does not
  // change the result as long as it is positive. A shrink by more than 256 times would truncate it
  // to zero and leave nothing to divide by; 1 gives what any positive weight gives.
  const int boxWeight = std::max(1, static_cast<int>(kOne * stretch));

  AxisWeights axis;
  axis.taps = std::min(widest, oldSize);
  axis.start.resize(static_cast<std::size_t>(newSize));
  axis.weights.assign(static_cast<std::size_t>(newSize) * static_cast<std::size_t>(axis.taps), 0);
  std::vector<int> raw(static_cast<std::size_t>(widest) + 1);

  for (int i = 0; i < newSize; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    int first = std::max(0, static_cast<int>(std::floor(centre - radius)));
    const int last = std::min(oldSize - 1, static_cast<int>(std::ceil(centre + radius)));
    if (last - first + 1 > widest) {
      ++first;
    }
    int total = 0;
    for (int j = first; j <= last; ++j) {
      const bool inside = std::fabs(stretch * (centre - j)) <= 0.5;
      raw[static_cast<std::size_t>(j - first)] = inside ? boxWeight : 0;
      total += inside ? boxWeight : 0;
    }
    // All but the window's last pixel get their share rounded down; the last takes what is left,
    // so that the weights add up to exactly 256. With no pixel inside the box at all (rounding at
    // the very edge) the last pixel takes everything.
    const int begin = std::min(first, oldSize - axis.taps);
    std::uint16_t* out = &axis.weights[static_cast<std::size_t>(i) * axis.taps];
    int given = 0;
    for (int j = first; j < last; ++j) {
      const int share = total == 0 ? 0 : raw[static_cast<std::size_t>(j - first)] * kOne / total;
      out[j - begin] = static_cast<std::uint16_t>(share);
      given += share;
    }
    out[last - begin] = static_cast<std::uint16_t>(kOne - given);
    axis.start[static_cast<std::size_t>(i)] = begin;
  }
  return trimmed(axis, oldSize);
}

// The horizontal weights laid out for the row loop, as runs of neighbouring taps that share one
// weight: a box filter gives every source pixel inside the box the same weight, and only the
// window's last pixel another (what is left of 256). A run's pixels are added first and the sum
// multiplied once. The lanes wrap at 16 bits, and a sum of products wraps to the same value however
// it is grouped, so this gives the bytes of multiplying each tap by its weight: the true sum never
// exceeds 255 * 256 + 128, so the wrapped value is the true one.
struct RowRun {
  int offset = 0;  // the run's first tap, counted from the output pixel's start
  int length = 0;
  std::uint16_t weight = 0;
  // Whether the row holds the whole group of four pixels after the run's last full group, so
  // that a loop may read them all and drop the ones past the run's end without a branch.
  bool roomAfter = false;
};

// An output pixel as a shrinking box gives it: one run with room after it, and at most one more
// tap (weight 0 when there is none). Pixels are counted from the start of the row.
struct BoxPixel {
  int run = 0;
  int groups = 0;  // whole groups of four pixels in the run
  int tail = 0;    // the pixels after them
  std::uint16_t weight = 0;
  std::uint16_t otherWeight = 0;
  int other = 0;
};

struct RowWeights {
  int taps = 0;
  std::vector<int> start;
  std::vector<int> firstRun;  // per output pixel, and one past the last: its runs in runs
  std::vector<RowRun> runs;
  std::vector<BoxPixel> boxes;  // the output pixels up to the first that is not a BoxPixel
};

// The output pixels of row as BoxPixels, up to the first that is not one (near the row's end, a
// run may have no room after it).
std::vector<BoxPixel> boxesOf(const RowWeights& row) {
  std::vector<BoxPixel> boxes;
  for (std::size_t i = 0; i < row.start.size(); ++i) {
    const RowRun* first = &row.runs[static_cast<std::size_t>(row.firstRun[i])];
    const int count = row.firstRun[i + 1] - row.firstRun[i];
    const RowRun* main = first;
    const RowRun* other = nullptr;
    if (count == 2) {
      other = first + 1;
      if (other->length != 1) {
        std::swap(main, other);
      }
      if (other->length != 1) {
        return boxes;
      }
    } else if (count != 1) {
      return boxes;
    }
    if (!main->roomAfter) {
      return boxes;
    }
    const int at = row.start[i];
    boxes.push_back(BoxPixel{at + main->offset, main->length / 4, main->length % 4, main->weight,
                             other != nullptr ? other->weight : std::uint16_t{0},
                             at + (other != nullptr ? other->offset : main->offset)});
  }
  return boxes;
}

// rowPixels is how many pixels a row handed to resizeRow holds from the first start on.
RowWeights layOutForRows(const AxisWeights& axis, int rowPixels) {
  RowWeights row;
  row.taps = axis.taps;
  row.start = axis.start;
  row.firstRun.reserve(axis.start.size() + 1);
  for (std::size_t i = 0; i < axis.start.size(); ++i) {
    row.firstRun.push_back(static_cast<int>(row.runs.size()));
    const std::uint16_t* w = &axis.weights[i * static_cast<std::size_t>(axis.taps)];
    for (int k = 0; k < axis.taps;) {
      int end = k + 1;
      while (end < axis.taps && w[end] == w[k]) {
        ++end;
      }
      if (w[k] != 0) {
        const int groupsEnd = axis.start[i] + k + 4 * ((end - k) / 4 + 1);
        row.runs.push_back(RowRun{k, end - k, w[k], groupsEnd <= rowPixels});
      }
      k = end;
    }
  }
  row.firstRun.push_back(static_cast<int>(row.runs.size()));
  row.boxes = boxesOf(row);
  return row;
}

U16x8 widen(const std::uint8_t* bytes) {
  U8x8 narrow;
  std::memcpy(&narrow, bytes, sizeof narrow);
  return __builtin_convertvector(narrow, U16x8);
}

U16x8 widenOnePixel(const std::uint8_t* bytes) {
  U8x8 narrow{};
  std::memcpy(&narrow, bytes, 4);
  return __builtin_convertvector(narrow, U16x8);
}

// Sums the taps of one output pixel whose window starts at p, four pixels at a time: lanes 0-3
// then hold blue, green, red and alpha of the pixels 0, 2, 4 ... of each run, lanes 4-7 those of
// the others.
inline U16x8 weightedTaps(const std::uint8_t* p, const RowRun* run, const RowRun* end) {
  U16x8 sum{};
  for (; run != end; ++run) {
    const std::uint8_t* pixels = p + static_cast<std::size_t>(run->offset) * 4;
    const int pairs = run->length / 2;
    U16x8 added{};
    for (int v = 0; v < pairs; ++v) {
      added += widen(pixels + 8 * v);
    }
    if ((run->length & 1) != 0) {
      added += widenOnePixel(pixels + 8 * pairs);
    }
    sum += added * run->weight;
  }
  return sum;
}

// Adds the halves of two such sums, rounds, and gives the two finished pixels as eight bytes.
inline U8x8 finishTwo(U16x8 first, U16x8 second) {
  const U16x8 low = __builtin_shufflevector(first, second, 0, 1, 2, 3, 8, 9, 10, 11);
  const U16x8 high = __builtin_shufflevector(first, second, 4, 5, 6, 7, 12, 13, 14, 15);
  return __builtin_convertvector((low + high + kOne / 2) >> 8, U8x8);
}

#if defined(__x86_64__) || defined(__i386__)
#define QUENDREL_RESIZE_AVX2 1

// resizeRow for processors with AVX2, which widens and adds four pixels at once: the same sums in
// the same wrapping 16-bit lanes, so the same bytes. Written with the processor's own intrinsics,
// since a function built for AVX2 cannot take the portable helpers above inline.
// Masks that keep the first 0, 1, 2 or 3 pixels of four.
alignas(16) constexpr std::uint8_t kFirstPixels[4][16] = {
    {},
    {255, 255, 255, 255},
    {255, 255, 255, 255, 255, 255, 255, 255},
    {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}};

// The AVX2 row loop for a row of BoxPixels: no loop over runs, and no branch on a run's end.
__attribute__((target("avx2"))) void resizeBoxRowAvx2(const std::uint8_t* in, std::uint8_t* out,
                                                      const std::vector<BoxPixel>& boxes) {
  const __m128i half = _mm_set1_epi16(kOne / 2);
  for (const BoxPixel& box : boxes) {
    const std::uint8_t* pixels = in + static_cast<std::size_t>(box.run) * 4;
    __m256i added = _mm256_setzero_si256();
    for (int g = 0; g < box.groups; ++g, pixels += 16) {
      added = _mm256_add_epi16(
          added, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels))));
    }
    const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i kept = _mm_and_si128(
        group, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirstPixels[box.tail])));
    added = _mm256_add_epi16(added, _mm256_cvtepu8_epi16(kept));
    std::int32_t one = 0;
    std::memcpy(&one, in + static_cast<std::size_t>(box.other) * 4, 4);
    const __m256i sum = _mm256_add_epi16(
        _mm256_mullo_epi16(added, _mm256_set1_epi16(static_cast<short>(box.weight))),
        _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm_cvtsi32_si128(one)),
                           _mm256_set1_epi16(static_cast<short>(box.otherWeight))));
    __m128i total = _mm_add_epi16(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    total = _mm_add_epi16(total, _mm_srli_si128(total, 8));
    total = _mm_srli_epi16(_mm_add_epi16(total, half), 8);
    const std::int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(total, total));
    std::memcpy(out, &bytes, 4);
    out += 4;
  }
}

__attribute__((target("avx2"))) void resizeRowAvx2(const std::uint8_t* in, std::uint8_t* out,
                                                   const RowWeights& plan) {
  resizeBoxRowAvx2(in, out, plan.boxes);
  const RowRun* runs = plan.runs.data();
  const int* firstRun = plan.firstRun.data();
  const int* start = plan.start.data();
  const std::size_t count = plan.start.size();
  const __m128i half = _mm_set1_epi16(kOne / 2);
  out += plan.boxes.size() * 4;
  for (std::size_t x = plan.boxes.size(); x < count; ++x, out += 4) {
    const std::uint8_t* p = in + static_cast<std::size_t>(start[x]) * 4;
    __m256i sum = _mm256_setzero_si256();
    for (const RowRun* run = runs + firstRun[x]; run != runs + firstRun[x + 1]; ++run) {
      const std::uint8_t* pixels = p + static_cast<std::size_t>(run->offset) * 4;
      int left = run->length;
      __m256i added = _mm256_setzero_si256();
      for (; left >= 4; left -= 4, pixels += 16) {
        added = _mm256_add_epi16(
            added, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels))));
      }
      if (run->roomAfter) {
        // The last 0 to 3 pixels from one group of four, the others masked off.
        const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        const __m128i kept = _mm_and_si128(
            group, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirstPixels[left])));
        added = _mm256_add_epi16(added, _mm256_cvtepu8_epi16(kept));
        left = 0;
      }
      if (left >= 2) {
        added = _mm256_add_epi16(
            added, _mm256_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels))));
        pixels += 8;
        left -= 2;
      }
      if (left != 0) {
        std::int32_t one = 0;
        std::memcpy(&one, pixels, 4);
        added = _mm256_add_epi16(added, _mm256_cvtepu8_epi16(_mm_cvtsi32_si128(one)));
      }
      sum = _mm256_add_epi16(
          sum, _mm256_mullo_epi16(added, _mm256_set1_epi16(static_cast<short>(run->weight))));
    }
    // The four pixel slots added into the first, rounded and narrowed to bytes.
    __m128i total = _mm_add_epi16(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    total = _mm_add_epi16(total, _mm_srli_si128(total, 8));
    total = _mm_srli_epi16(_mm_add_epi16(total, half), 8);
    const std::int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(total, total));
    std::memcpy(out, &bytes, 4);
  }
}
#endif

std::atomic<bool> avx2Allowed{true};

void resizeRow(const std::uint8_t* in, std::uint8_t* out, const RowWeights& plan) {
#ifdef QUENDREL_RESIZE_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2 && avx2Allowed.load(std::memory_order_relaxed)) {
    resizeRowAvx2(in, out, plan);
    return;
  }
#endif
  const RowRun* runs = plan.runs.data();
  const int* firstRun = plan.firstRun.data();
  const int* start = plan.start.data();
  const std::size_t count = plan.start.size();
  auto pixel = [&](std::size_t x) {
    return weightedTaps(in + static_cast<std::size_t>(start[x]) * 4, runs + firstRun[x],
                        runs + firstRun[x + 1]);
  };
  std::size_t x = 0;
  for (; x + 2 <= count; x += 2, out += 8) {
    const U8x8 bytes = finishTwo(pixel(x), pixel(x + 1));
    std::memcpy(out, &bytes, 8);
  }
  if (x < count) {
    const U8x8 bytes = finishTwo(pixel(x), U16x8{});
    std::memcpy(out, &bytes, 4);
  }
}

// One output row from the rows of its window: taps[k] is multiplied by weights[k].
void blendRows(const std::uint8_t* const* taps, const std::uint16_t* weights, int count,
               std::uint8_t* out, std::size_t bytes) {
  std::size_t x = 0;
  for (; x + 16 <= bytes; x += 16) {
    U16x8 low = U16x8{} + kOne / 2;
    U16x8 high = low;
    for (int k = 0; k < count; ++k) {
      const std::uint16_t w = weights[k];
      low += widen(taps[k] + x) * w;
      high += widen(taps[k] + x + 8) * w;
    }
    const U8x8 lowBytes = __builtin_convertvector(low >> 8, U8x8);
    const U8x8 highBytes = __builtin_convertvector(high >> 8, U8x8);
    std::memcpy(out + x, &lowBytes, 8);
    std::memcpy(out + x + 8, &highBytes, 8);
  }
  for (; x < bytes; ++x) {
    unsigned total = kOne / 2;
    for (int k = 0; k < count; ++k) {
      total += static_cast<unsigned>(weights[k]) * taps[k][x];
    }
    out[x] = static_cast<std::uint8_t>(total >> 8);
  }
}

// Resizes the output rows [firstRow, endRow). ring holds `slots` rows of the horizontally resized
// picture, slot s for source row r with r % slots == s.
struct Band {
  int firstRow = 0;
  int endRow = 0;
  std::vector<std::uint8_t> ring;
  std::vector<int> slotRow;
};

void resizeBand(const ToolkitBitmap& source, ToolkitBitmap& result, const RowWeights& horizontal,
                const AxisWeights& vertical, Band& band) {
  const std::size_t rowBytes = result.rowBytes();
  const int slots = vertical.taps;
  std::vector<const std::uint8_t*> taps(static_cast<std::size_t>(slots));
  std::vector<std::uint16_t> weights(static_cast<std::size_t>(slots));
  std::fill(band.slotRow.begin(), band.slotRow.end(), -1);
  for (int y = band.firstRow; y < band.endRow; ++y) {
    const std::uint16_t* w = &vertical.weights[static_cast<std::size_t>(y) * slots];
    int count = 0;
    for (int k = 0; k < slots; ++k) {
      if (w[k] == 0) {
        continue;  // rows outside the box are not even resized horizontally
      }
      const int sourceRow = vertical.start[static_cast<std::size_t>(y)] + k;
      const int slot = sourceRow % slots;
      std::uint8_t* buffer = band.ring.data() + static_cast<std::size_t>(slot) * rowBytes;
      if (band.slotRow[static_cast<std::size_t>(slot)] != sourceRow) {
        resizeRow(source.row(sourceRow), buffer, horizontal);
        band.slotRow[static_cast<std::size_t>(slot)] = sourceRow;
      }
      taps[static_cast<std::size_t>(count)] = buffer;
      weights[static_cast<std::size_t>(count)] = w[k];
      ++count;
    }
    blendRows(taps.data(), weights.data(), count, result.row(y), rowBytes);
  }
}

int threadCountFor(int requested, std::uint64_t work, int rows) {
  if (requested > 0) {
    return std::min(requested, rows);
  }
  // Below a few million multiply-adds a thread costs more than it saves.
  constexpr std::uint64_t kWorkPerThread = std::uint64_t{1} << 21;
  const int cores = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 16);
  const auto useful = static_cast<int>(std::min<std::uint64_t>(cores, work / kWorkPerThread + 1));
  return std::min(useful, rows);
}

// The weights of a resize from one size to another.
struct ResizePlan {
  int oldWidth = 0;
  int oldHeight = 0;
  int newWidth = 0;
  int newHeight = 0;
  RowWeights horizontal;
  AxisWeights vertical;
};

// The plan for a resize between two sizes. A save resizes thousands of pictures between the same
// two, so the last few plans are kept for the life of the process rather than worked out in
// floating point for each picture; any thread may ask.
std::shared_ptr<const ResizePlan> planFor(int oldWidth, int oldHeight, int newWidth,
                                          int newHeight) {
  constexpr std::size_t kKept = 4;
  static std::mutex mutex;
  static std::vector<std::shared_ptr<const ResizePlan>> plans;
  {
    const std::lock_guard lock(mutex);
    for (const auto& plan : plans) {
      if (plan->oldWidth == oldWidth && plan->oldHeight == oldHeight &&
          plan->newWidth == newWidth && plan->newHeight == newHeight) {
        return plan;
      }
    }
  }
  auto plan = std::make_shared<ResizePlan>();
  plan->oldWidth = oldWidth;
  plan->oldHeight = oldHeight;
  plan->newWidth = newWidth;
  plan->newHeight = newHeight;
  plan->horizontal = layOutForRows(planAxis(oldWidth, newWidth), oldWidth);
  plan->vertical = planAxis(oldHeight, newHeight);
  const std::lock_guard lock(mutex);
  if (plans.size() == kKept) {
    plans.erase(plans.begin());
  }
  plans.push_back(plan);
  return plan;
}

void resizeInto(const ToolkitBitmap& bitmap, ToolkitBitmap& result, int threads) {
  const int width = result.width();
  const int height = result.height();
  const std::shared_ptr<const ResizePlan> plan =
      planFor(bitmap.width(), bitmap.height(), width, height);
  const RowWeights& horizontal = plan->horizontal;
  const AxisWeights& vertical = plan->vertical;

  const std::uint64_t work =
      static_cast<std::uint64_t>(bitmap.height()) * static_cast<std::uint64_t>(width) *
          static_cast<std::uint64_t>(horizontal.taps) +
      static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(width) *
          static_cast<std::uint64_t>(vertical.taps);
  const int bandCount = threadCountFor(threads, work, height);

  // Everything is allocated before the threads start, so that they cannot fail.
  std::vector<Band> bands(static_cast<std::size_t>(bandCount));
  for (int b = 0; b < bandCount; ++b) {
    Band& band = bands[static_cast<std::size_t>(b)];
    band.firstRow = static_cast<int>(static_cast<std::int64_t>(height) * b / bandCount);
    band.endRow = static_cast<int>(static_cast<std::int64_t>(height) * (b + 1) / bandCount);
    band.ring.resize(static_cast<std::size_t>(vertical.taps) * result.rowBytes());
    band.slotRow.resize(static_cast<std::size_t>(vertical.taps));
  }

  std::vector<std::thread> helpers;
  std::size_t started = 1;
  try {
    helpers.reserve(bands.size());
    for (; started < bands.size(); ++started) {
      helpers.emplace_back(
          [&, started] { resizeBand(bitmap, result, horizontal, vertical, bands[started]); });
    }
  } catch (const std::system_error&) {
    // No thread to be had: the bands that did not get one are done here.
  }
  resizeBand(bitmap, result, horizontal, vertical, bands[0]);
  for (std::size_t b = started; b < bands.size(); ++b) {
    resizeBand(bitmap, result, horizontal, vertical, bands[b]);
  }
  for (std::thread& helper : helpers) {
    helper.join();
  }
}

// Throws kToolkitErrArgument unless both sizes are not empty and the part lies inside its
// resized size and is not empty itself.
void requirePartInside(BitmapSize source, const ResizedPart& part) {
  const BitmapSize size = part.resized;
  if (source.width <= 0 || source.height <= 0 || size.width <= 0 || size.height <= 0 ||
      part.left < 0 || part.top < 0 || part.right > size.width || part.bottom > size.height ||
      part.left >= part.right || part.top >= part.bottom) {
    throw PLTextException(kToolkitErrArgument, "Resized part outside the picture.");
  }
}

}  // namespace

// Everything ResizedRows needs, made up front. The horizontal weights are those of the part's
// columns only, their starts counted from the first source column the part reads; the vertical
// ones are the whole axis', read for the part's rows.
struct ResizedRows::Plan {
  int top = 0;
  int bottom = 0;
  RowWeights horizontal;
  AxisWeights vertical;
  std::vector<int> lastRow;        // per output row of the part: its last source row with weight
  std::vector<bool> weighted;      // per source row: whether a row of the part gives it weight
  std::vector<std::uint8_t> ring;  // vertical.taps resized rows, source row r in slot r % taps
  std::vector<const std::uint8_t*> taps;
  std::vector<std::uint16_t> weights;
  int next = 0;  // the next row of the part to blend
  ToolkitBitmap result;
};

ResizedRows::ResizedRows(BitmapSize source, const ResizedPart& part, Resolution resolution) {
  const BitmapSize size = part.resized;
  requirePartInside(source, part);
  try {
    plan_ = std::make_unique<Plan>();
    Plan& plan = *plan_;
    plan.top = part.top;
    plan.bottom = part.bottom;
    plan.next = part.top;

    const AxisWeights across = planAxis(source.width, size.width);
    // The least start of the part's columns: a window narrowed to its nonzero weights may begin
    // after its right neighbour's.
    reads_.firstColumn =
        *std::min_element(across.start.begin() + part.left, across.start.begin() + part.right);
    reads_.endColumn = 0;
    AxisWeights columns;
    columns.taps = across.taps;
    for (int x = part.left; x < part.right; ++x) {
      const int start = across.start[static_cast<std::size_t>(x)];
      reads_.endColumn = std::max(reads_.endColumn, start + across.taps);
      columns.start.push_back(start - reads_.firstColumn);
      const auto from = across.weights.begin() + static_cast<std::ptrdiff_t>(x) * across.taps;
      columns.weights.insert(columns.weights.end(), from, from + across.taps);
    }
    plan.horizontal = layOutForRows(columns, reads_.endColumn - reads_.firstColumn + kRoomAfterRow);

    plan.vertical = planAxis(source.height, size.height);
    const int slots = plan.vertical.taps;
    plan.weighted.assign(static_cast<std::size_t>(source.height), false);
    reads_.firstRow = source.height;
    for (int y = part.top; y < part.bottom; ++y) {
      const std::uint16_t* w = &plan.vertical.weights[static_cast<std::size_t>(y) * slots];
      int last = -1;
      for (int k = 0; k < slots; ++k) {
        if (w[k] != 0) {
          last = plan.vertical.start[static_cast<std::size_t>(y)] + k;
          plan.weighted[static_cast<std::size_t>(last)] = true;
          reads_.firstRow = std::min(reads_.firstRow, last);
        }
      }
      plan.lastRow.push_back(last);
      reads_.endRow = std::max(reads_.endRow, last + 1);
    }

    createBitmapForOverwrite(plan.result, part.right - part.left, part.bottom - part.top, 32, false,
                             resolution);
    plan.ring.resize(static_cast<std::size_t>(slots) * plan.result.rowBytes());
    plan.taps.resize(static_cast<std::size_t>(slots));
    plan.weights.resize(static_cast<std::size_t>(slots));
  } catch (const std::bad_alloc&) {
    throw PLTextException(kToolkitErrNoMemory, "Out of memory.");
  }
}

ResizedRows::~ResizedRows() = default;

void ResizedRows::add(int y, const std::uint8_t* fromFirstColumn) {
  Plan& plan = *plan_;
  if (y < reads_.firstRow || y >= reads_.endRow || !plan.weighted[static_cast<std::size_t>(y)]) {
    return;
  }
  const std::size_t rowBytes = plan.result.rowBytes();
  const int slots = plan.vertical.taps;
  resizeRow(fromFirstColumn, plan.ring.data() + static_cast<std::size_t>(y % slots) * rowBytes,
            plan.horizontal);
  // A row of the part is blended as soon as its last weighted row is in. The rows it reads are
  // fewer than taps apart and come later for each later row, so none has been overwritten yet.
  while (plan.next < plan.bottom &&
         plan.lastRow[static_cast<std::size_t>(plan.next - plan.top)] <= y) {
    const int row = plan.next;
    const std::uint16_t* w = &plan.vertical.weights[static_cast<std::size_t>(row) * slots];
    int count = 0;
    for (int k = 0; k < slots; ++k) {
      if (w[k] == 0) {
        continue;
      }
      const int sourceRow = plan.vertical.start[static_cast<std::size_t>(row)] + k;
      plan.taps[static_cast<std::size_t>(count)] =
          plan.ring.data() + static_cast<std::size_t>(sourceRow % slots) * rowBytes;
      plan.weights[static_cast<std::size_t>(count)] = w[k];
      ++count;
    }
    blendRows(plan.taps.data(), plan.weights.data(), count, plan.result.row(row - plan.top),
              rowBytes);
    ++plan.next;
  }
}

void ResizedRows::take(ToolkitBitmap& part) {
  if (plan_->next != plan_->bottom) {
    throw PLTextException(kToolkitErrArgument, "The resized part is not complete.");
  }
  swapBitmaps(part, plan_->result);
}

// The upright picture's horizontal pass kept as sums, one run of upright rows per column of the
// part, indexed by stored column so that adding a stored row reads and writes both in order.
struct TurnedResizedRows::Plan {
  bool clockwise = true;  // orientation 6; 8 turns the other way
  BitmapSize stored;
  ResizedPart part;
  AxisWeights across;    // the upright picture's width to the resized one
  AxisWeights down;      // its height likewise
  int firstUpright = 0;  // the upright rows the part's rows read, firstUpright to endUpright - 1
  int endUpright = 0;
  int lastRowAdded = -1;
  // Per column of the part, per stored column firstColumn to endColumn - 1, four channels: the
  // weighted sum of the upright pixels of that row the column's window holds.
  std::vector<std::uint16_t> sums;
  Resolution resolution;
};

TurnedResizedRows::TurnedResizedRows(BitmapSize stored, int orientation, const ResizedPart& part,
                                     Resolution resolution) {
  const BitmapSize upright{stored.height, stored.width};
  const BitmapSize size = part.resized;
  if (orientation != 6 && orientation != 8) {
    throw PLTextException(kToolkitErrArgument, "Only a quarter turn streams.");
  }
  requirePartInside(stored, part);
  try {
    plan_ = std::make_unique<Plan>();
    Plan& plan = *plan_;
    plan.clockwise = orientation == 6;
    plan.stored = stored;
    plan.part = part;
    plan.resolution = resolution;
    plan.across = planAxis(upright.width, size.width);
    plan.down = planAxis(upright.height, size.height);
    // The upright columns and rows with weight in the part.
    auto reach = [](const AxisWeights& axis, int from, int to, int& first, int& end) {
      first = INT_MAX;
      end = 0;
      for (int i = from; i < to; ++i) {
        for (int k = 0; k < axis.taps; ++k) {
          if (axis.weights[static_cast<std::size_t>(i) * axis.taps + k] != 0) {
            const int at = axis.start[static_cast<std::size_t>(i)] + k;
            first = std::min(first, at);
            end = std::max(end, at + 1);
          }
        }
      }
    };
    int firstX = 0;
    int endX = 0;
    reach(plan.across, part.left, part.right, firstX, endX);
    reach(plan.down, part.top, part.bottom, plan.firstUpright, plan.endUpright);
    // Clockwise, upright column x is stored row height - 1 - x and upright row y stored column
    // y; anticlockwise, column x is stored row x and row y stored column width - 1 - y.
    if (plan.clockwise) {
      reads_.firstRow = stored.height - endX;
      reads_.endRow = stored.height - firstX;
      reads_.firstColumn = plan.firstUpright;
      reads_.endColumn = plan.endUpright;
    } else {
      reads_.firstRow = firstX;
      reads_.endRow = endX;
      reads_.firstColumn = stored.width - plan.endUpright;
      reads_.endColumn = stored.width - plan.firstUpright;
    }
    plan.sums.assign(static_cast<std::size_t>(part.right - part.left) *
                         static_cast<std::size_t>(reads_.endColumn - reads_.firstColumn) * 4,
                     0);
  } catch (const std::bad_alloc&) {
    throw PLTextException(kToolkitErrNoMemory, "Out of memory.");
  }
}

TurnedResizedRows::~TurnedResizedRows() = default;

void TurnedResizedRows::add(int y, const std::uint8_t* fromFirstColumn) {
  Plan& plan = *plan_;
  if (y < reads_.firstRow || y >= reads_.endRow) {
    return;
  }
  plan.lastRowAdded = y;
  const int x = plan.clockwise ? plan.stored.height - 1 - y : y;  // its upright column
  const std::size_t values = static_cast<std::size_t>(reads_.endColumn - reads_.firstColumn) * 4;
  const AxisWeights& across = plan.across;
  for (int j = plan.part.left; j < plan.part.right; ++j) {
    const int k = x - across.start[static_cast<std::size_t>(j)];
    if (k < 0 || k >= across.taps) {
      continue;
    }
    const std::uint16_t w = across.weights[static_cast<std::size_t>(j) * across.taps + k];
    if (w == 0) {
      continue;
    }
    // The sums stay below 255 * 256 + 128, so 16 bits hold them exactly.
    std::uint16_t* sum = &plan.sums[static_cast<std::size_t>(j - plan.part.left) * values];
    for (std::size_t v = 0; v < values; ++v) {
      sum[v] = static_cast<std::uint16_t>(sum[v] + w * fromFirstColumn[v]);
    }
  }
}

void TurnedResizedRows::take(ToolkitBitmap& part) {
  Plan& plan = *plan_;
  if (plan.lastRowAdded != reads_.endRow - 1) {
    throw PLTextException(kToolkitErrArgument, "The resized part is not complete.");
  }
  const int columns = plan.part.right - plan.part.left;
  const int uprightRows = plan.endUpright - plan.firstUpright;
  const std::size_t values = static_cast<std::size_t>(reads_.endColumn - reads_.firstColumn) * 4;
  ToolkitBitmap result;
  try {
    // The horizontal pass rounded to bytes, laid out as the upright picture's rows of the part's
    // columns, which the vertical pass blends as ResizedRows does.
    const std::size_t rowBytes = static_cast<std::size_t>(columns) * 4;
    std::vector<std::uint8_t> across(rowBytes * static_cast<std::size_t>(uprightRows));
    for (int j = 0; j < columns; ++j) {
      const std::uint16_t* sum = &plan.sums[static_cast<std::size_t>(j) * values];
      for (int r = 0; r < uprightRows; ++r) {
        const int column = plan.clockwise ? r : uprightRows - 1 - r;
        std::uint8_t* out = &across[static_cast<std::size_t>(r) * rowBytes + j * 4];
        for (int c = 0; c < 4; ++c) {
          out[c] = static_cast<std::uint8_t>((sum[column * 4 + c] + kOne / 2) >> 8);
        }
      }
    }
    createBitmapForOverwrite(result, columns, plan.part.bottom - plan.part.top, 32, false,
                             plan.resolution);
    const AxisWeights& down = plan.down;
    std::vector<const std::uint8_t*> taps(static_cast<std::size_t>(down.taps));
    std::vector<std::uint16_t> weights(static_cast<std::size_t>(down.taps));
    for (int i = plan.part.top; i < plan.part.bottom; ++i) {
      const int start = down.start[static_cast<std::size_t>(i)] - plan.firstUpright;
      const std::uint16_t* w = &down.weights[static_cast<std::size_t>(i) * down.taps];
      int count = 0;
      for (int k = 0; k < down.taps; ++k) {
        if (w[k] != 0) {
          taps[static_cast<std::size_t>(count)] =
              &across[static_cast<std::size_t>(start + k) * rowBytes];
          weights[static_cast<std::size_t>(count)] = w[k];
          ++count;
        }
      }
      blendRows(taps.data(), weights.data(), count, result.row(i - plan.part.top), rowBytes);
    }
  } catch (const std::bad_alloc&) {
    throw PLTextException(kToolkitErrNoMemory, "Out of memory.");
  }
  swapBitmaps(part, result);
}

void allowAvx2Resize(bool allowed) {
  avx2Allowed = allowed;
}

void resizeBitmapInto(const ToolkitBitmap& source, ToolkitBitmap& result, int width, int height,
                      int threads) {
  if (source.bitsPerPixel() != 32) {
    throw PLTextException(kToolkitErrArgument, "Resizing needs a 32-bit bitmap.");
  }
  if (source.empty() || width <= 0 || height <= 0) {
    throw PLTextException(kToolkitErrArgument, "Cannot resize to or from an empty bitmap.");
  }
  if (width == source.width() && height == source.height()) {
    // The weights of an unchanged axis pick each pixel alone.
    if (&result != &source) {
      result = source;
    }
    return;
  }
  ToolkitBitmap resized;
  createBitmapForOverwrite(resized, width, height, 32, source.hasAlpha(), source.resolution());
  try {
    resizeInto(source, resized, threads);
  } catch (const std::bad_alloc&) {
    throw PLTextException(kToolkitErrNoMemory, "Out of memory.");
  }
  swapBitmaps(result, resized);
}

void resizeBitmap(ToolkitBitmap& bitmap, int width, int height, int threads) {
  resizeBitmapInto(bitmap, bitmap, width, height, threads);
}
