// The JPEG decoder feeding its rows straight into the resize, against the long way round: the
// whole picture decoded, resized and cropped. Whatever the file (any size, sampling, colour space,
// progressive or cut short), both ways must refuse it alike or give the same pixels, since `make`
// takes the first and the window the second for one photo. The resized size and the part come
// from the input's length, so that each input is tried one way: from an eighth of the picture's
// size to twice it, and anywhere inside.
#include <algorithm>
#include <cstring>
#include <optional>

#include "fuzz/fuzz_decode.h"

namespace {

std::optional<ResizedPart> partFor(std::size_t inputSize, BitmapSize decoded) {
  std::uint64_t bits = (static_cast<std::uint64_t>(inputSize) + 1) * 0x9E3779B97F4A7C15ull;
  auto take = [&bits](std::uint64_t range) {
    const std::uint64_t value = bits % range;
    bits = bits / range ^ (bits << 29);
    return static_cast<int>(value);
  };
  const int width = std::max(1, decoded.width * (1 + take(16)) / 8);
  const int height = std::max(1, decoded.height * (1 + take(16)) / 8);
  // Within the budget of the long way round, which holds the resized picture whole.
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kFuzzMaxPixels) {
    return std::nullopt;
  }
  ResizedPart part;
  part.resized = {width, height};
  part.left = take(static_cast<std::uint64_t>(width));
  part.top = take(static_cast<std::uint64_t>(height));
  part.right = part.left + 1 + take(static_cast<std::uint64_t>(width - part.left));
  part.bottom = part.top + 1 + take(static_cast<std::uint64_t>(height - part.top));
  return part;
}

bool samePixels(const ToolkitBitmap& a, const ToolkitBitmap& b) {
  if (a.width() != b.width() || a.height() != b.height() || a.bitsPerPixel() != b.bitsPerPixel()) {
    return false;
  }
  const std::size_t bytes = static_cast<std::size_t>(a.width()) * 4;
  for (int y = 0; y < a.height(); ++y) {
    if (std::memcmp(a.row(y), b.row(y), bytes) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const DecodeSource source{std::span<const std::uint8_t>(data, size), kFuzzMaxPixels, nullptr,
                            true};
  std::optional<ResizedPart> asked;
  const ResizedPartChoice choose = [&](BitmapSize decoded) {
    asked = partFor(size, decoded);
    return asked;
  };
  ToolkitBitmap streamed;
  bool madePart = false;
  bool streamedFailed = false;
  try {
    madePart = decoders::decodeJpegOrPart(source, &choose, streamed);
  } catch (const PLTextException&) {
    streamedFailed = true;
  }
  ToolkitBitmap whole;
  try {
    decoders::decodeJpeg(source, whole);
  } catch (const PLTextException&) {
    if (!streamedFailed) {
      std::abort();  // the window would refuse a photo that make took
    }
    return 0;
  }
  if (streamedFailed) {
    std::abort();  // make would refuse a photo that the window took
  }
  if (!madePart) {
    // Mirrored or turned half round, or too large to check: given whole, as decodeJpeg gives it.
    if (!samePixels(streamed, whole)) {
      std::abort();
    }
    return 0;
  }
  ToolkitBitmap expected;
  resizeBitmapInto(whole, expected, asked->resized.width, asked->resized.height, 1);
  cropBitmapInto(expected, expected, asked->left, asked->top, asked->right, asked->bottom);
  if (!samePixels(streamed, expected)) {
    std::abort();
  }
  return 0;
}
