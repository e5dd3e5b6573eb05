// Cropping a bitmap to a rectangle, at any depth.
#include <cstring>

#include "imaging/toolkit.h"

namespace {

// A row of a 1-bit picture starting at an arbitrary column: each output byte takes the tail of one
// source byte and the head of the next.
void copyBitRow(const std::uint8_t* in, int left, int width, std::uint8_t* out) {
  const int shift = left & 7;
  const std::uint8_t* first = in + (left >> 3);
  const std::size_t outBytes = (static_cast<std::size_t>(width) + 7) / 8;
  if (shift == 0) {
    std::memcpy(out, first, outBytes);
  } else {
    // The source holds at least left + width bits, so first[i + 1] is read only when some of its
    // bits belong to the output.
    const std::size_t inBits = static_cast<std::size_t>(shift) + static_cast<std::size_t>(width);
    const std::size_t inBytes = (inBits + 7) / 8;
    for (std::size_t i = 0; i < outBytes; ++i) {
      const unsigned high = first[i];
      const unsigned low = i + 1 < inBytes ? first[i + 1] : 0u;
      out[i] = static_cast<std::uint8_t>((high << shift) | (low >> (8 - shift)));
    }
  }
  // Bits past the right edge stay clear, as in a freshly created bitmap.
  if (const int spare = width & 7; spare != 0) {
    out[outBytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> spare);
  }
}

}  // namespace

void cropBitmapInto(const ToolkitBitmap& bitmap, ToolkitBitmap& cropped, int left, int top,
                    int right, int bottom) {
  if (left < 0 || top < 0 || right > bitmap.width() || bottom > bitmap.height() || left >= right ||
      top >= bottom) {
    throw PLTextException(kToolkitErrArgument, "Crop rectangle outside the bitmap.");
  }
  const int width = right - left;
  const int height = bottom - top;
  ToolkitBitmap result;
  // Whole-byte rows are copied whole; a 1-bit row may end in bits the copy does not reach.
  if (bitmap.bitsPerPixel() == 1) {
    createBitmap(result, width, height, 1, bitmap.hasAlpha(), bitmap.resolution());
  } else {
    createBitmapForOverwrite(result, width, height, bitmap.bitsPerPixel(), bitmap.hasAlpha(),
                             bitmap.resolution());
  }
  if (!bitmap.palette().empty()) {
    setPalette(result, bitmap.palette());
  }
  const std::size_t bytesPerPixel = static_cast<std::size_t>(bitmap.bitsPerPixel()) / 8;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = bitmap.row(top + y);
    std::uint8_t* out = result.row(y);
    if (bitmap.bitsPerPixel() == 1) {
      copyBitRow(in, left, width, out);
    } else {
      std::memcpy(out, in + static_cast<std::size_t>(left) * bytesPerPixel, result.rowBytes());
    }
  }
  swapBitmaps(cropped, result);
}
