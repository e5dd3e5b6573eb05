// The memory budget of make and add: each photo's estimate, reserved in photo order.
#include "cli/memory_budget.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "cli/system_memory.h"
#include "editing/photo_geometry.h"

namespace {

// A decoder may hold, beside the 32-bit picture it returns, the picture at the file's own depth
// before widening, an EXIF turn's copy, or a progressive JPEG's coefficients (two bytes per
// component and pixel): 12 bytes per pixel in all covers each of them.
constexpr std::uint64_t kDecodeBytesPerPixel = 12;
constexpr std::uint64_t kBytesPerPixel = 4;
// Used when the system does not tell its memory.
constexpr std::uint64_t kFallbackMemory = std::uint64_t{4} << 30;

std::uint64_t pixels(BitmapSize size) {
  return static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height);
}

// A resize from source to target holds the target and, between its horizontal and vertical
// passes, a picture target.width wide and source.height high.
std::uint64_t resizeBytes(BitmapSize source, BitmapSize target) {
  return kBytesPerPixel * (pixels(target) + pixels({target.width, source.height}));
}

}  // namespace

std::uint64_t photoMemoryEstimate(BitmapSize decoded, int zoom, std::uint64_t fileBytes) {
  const BitmapSize enlarged = enlargedSize(decoded);
  const BitmapSize working = workingSizeForZoom(enlarged, zoom);
  const std::uint64_t decoding = fileBytes + kDecodeBytesPerPixel * pixels(decoded);
  const std::uint64_t enlarging =
      enlarged == decoded ? 0 : kBytesPerPixel * pixels(decoded) + resizeBytes(decoded, enlarged);
  const std::uint64_t zooming = kBytesPerPixel * pixels(enlarged) + resizeBytes(enlarged, working);
  // The 160 x 160 crop and its copy on the way out.
  const std::uint64_t crop = 2 * kBytesPerPixel * pixels({kPhotoSide, kPhotoSide});
  return std::max({decoding, enlarging, zooming}) + crop;
}

std::uint64_t defaultMemoryBudget() {
  const std::uint64_t memory = usableMemoryBytes();
  return (memory == 0 ? kFallbackMemory : memory) / 2;
}

std::optional<std::uint64_t> parseMemorySize(const std::string& text) {
  double number = 0;
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, number);
  if (error != std::errc() || !(number > 0) || !std::isfinite(number)) {
    return std::nullopt;
  }
  std::string unit(last, end);
  std::transform(unit.begin(), unit.end(), unit.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (unit.size() > 1 && unit.ends_with("IB")) {
    unit.resize(unit.size() - 2);
  } else if (unit.size() > 1 && unit.ends_with('B')) {
    unit.pop_back();
  }
  static const std::string kUnits = "KMGT";
  double scale = 1;
  if (unit.size() == 1 && kUnits.find(unit[0]) != std::string::npos) {
    scale = std::ldexp(1.0, 10 * static_cast<int>(kUnits.find(unit[0]) + 1));
  } else if (!unit.empty() && unit != "B") {
    return std::nullopt;
  }
  const double bytes = std::floor(number * scale);
  if (bytes < 1 || bytes >= std::ldexp(1.0, 63)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(bytes);
}

std::string describeMemorySize(std::uint64_t bytes) {
  static constexpr const char* kUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  if (unit == 0 || value >= 10 || value == std::floor(value)) {
    std::snprintf(text, sizeof text, "%.0f %s", value, kUnits[unit]);
  } else {
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  }
  return text;
}

bool MemoryBudget::reserve(std::size_t photo, std::uint64_t bytes) {
  if (bytes > limit_) {
    return false;
  }
  std::unique_lock lock(mutex_);
  const bool again = holds_.count(photo) != 0;
  changed_.wait(lock, [&] { return (again || turn_ == photo) && held_ + bytes <= limit_; });
  holds_[photo] += bytes;
  held_ += bytes;
  mostHeld_ = std::max(mostHeld_, held_);
  if (!again) {
    ++turn_;
    passTurns();
  }
  changed_.notify_all();
  return true;
}

void MemoryBudget::finish(std::size_t photo) {
  const std::lock_guard lock(mutex_);
  if (const auto hold = holds_.find(photo); hold != holds_.end()) {
    held_ -= hold->second;
    holds_.erase(hold);
  } else if (photo == turn_) {
    ++turn_;
    passTurns();
  } else if (photo > turn_) {
    finishedEarly_.insert(photo);
  }
  changed_.notify_all();
}

std::uint64_t MemoryBudget::mostHeld() const {
  const std::lock_guard lock(mutex_);
  return mostHeld_;
}

void MemoryBudget::passTurns() {
  while (finishedEarly_.erase(turn_) != 0) {
    ++turn_;
  }
}
