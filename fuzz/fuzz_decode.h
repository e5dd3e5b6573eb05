// What every decoder fuzz target shares: feed the input to one decoder, accept the toolkit's
// exception as the right answer to a bad file, and check a decoded picture is consistent.
// (That a failed decode leaves the caller's bitmap alone is decodeImageMemory's job, tested there.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "decoders.h"

// Small enough that a legal but huge header costs a run little memory and time, large enough
// that the size checks and every decoding path are reached.
inline constexpr std::uint64_t kFuzzMaxPixels = std::uint64_t{1} << 22;

// at32: the decoder is asked for 32 bits per pixel, as a photo is taken from a file.
inline void fuzzDecoder(void (*decode)(const DecodeSource&, ToolkitBitmap&),
                        const std::uint8_t* data, std::size_t size, bool at32 = false) {
  ToolkitBitmap bitmap;
  try {
    decode(DecodeSource{std::span<const std::uint8_t>(data, size), kFuzzMaxPixels, nullptr, at32},
           bitmap);
  } catch (const PLTextException&) {
    return;  // the right answer to a bad file; what the decoder had filled in is dropped
  }
  const auto pixels =
      static_cast<std::uint64_t>(bitmap.width()) * static_cast<std::uint64_t>(bitmap.height());
  if (bitmap.empty() || pixels > kFuzzMaxPixels ||
      bitmap.pixels().size() != bitmap.rowBytes() * static_cast<std::size_t>(bitmap.height())) {
    std::abort();
  }
  // Touch every byte so that a pixel left uninitialised or out of bounds shows.
  unsigned sum = 0;
  for (std::uint8_t b : bitmap.pixels()) {
    sum += b;
  }
  volatile unsigned sink = sum;
  (void)sink;
}

// The whole dispatcher, for targets that cover formats without a magic number.
inline void decodeThroughDispatch(const DecodeSource& source, ToolkitBitmap& bitmap) {
  decodeImageMemory(source, bitmap);
}
