// The toolkit bitmap: its rows, sizes, palette and creation.
#include <algorithm>
#include <new>

#include "imaging/toolkit.h"

namespace {

// Rows are packed to whole bytes with no further padding: 9 pixels at 1 bit give (9 + 7) / 8 = 2
// bytes. Widening before the multiplication keeps a wide row from overflowing int.
std::size_t rowBytesFor(int width, int bitsPerPixel) {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 7) / 8;
}

}  // namespace

BitmapSize bitmapSize(const ToolkitBitmap& bitmap) {
  return {bitmap.width(), bitmap.height()};
}

// Everything is built in a local bitmap and swapped in last, so a throw leaves the caller's bitmap
// as it was. Callers must write every pixel themselves or use createBitmap, which clears them.
void createBitmapForOverwrite(ToolkitBitmap& bitmap, int width, int height, int bitsPerPixel,
                              bool hasAlpha, Resolution resolution) {
  if (width < 0 || height < 0) {
    throw PLTextException(kToolkitErrArgument, "Negative bitmap size.");
  }
  if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) {
    throw PLTextException(kToolkitErrArgument, "Unsupported bit depth.");
  }
  // Multiplied in 64 bits so that the product cannot wrap below the limit. A zero width or height
  // passes.
  const auto pixelCount = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixelCount > kMaxBitmapPixels) {
    throw PLTextException(kToolkitErrNoMemory, "Picture too large.");
  }
  ToolkitBitmap fresh;
  fresh.rowBytes_ = rowBytesFor(width, bitsPerPixel);
  try {
    fresh.pixels_.resize(fresh.rowBytes_ * static_cast<std::size_t>(height));
    if (bitsPerPixel <= 8) {
      // Two entries at 1 bit, 256 at 8. Deeper bitmaps keep an empty palette, which is how
      // setPalette recognises them.
      fresh.palette_.assign(std::size_t{1} << bitsPerPixel, PaletteEntry{});
      if (bitsPerPixel == 1) {
        fresh.palette_[1] = {255, 255, 255, 0};
      }
    }
  } catch (const std::bad_alloc&) {
    throw PLTextException(kToolkitErrNoMemory, "Out of memory.");
  }
  fresh.width_ = width;
  fresh.height_ = height;
  fresh.bitsPerPixel_ = bitsPerPixel;
  fresh.hasAlpha_ = hasAlpha;
  fresh.resolution_ = resolution;
  swapBitmaps(bitmap, fresh);
}

void createBitmap(ToolkitBitmap& bitmap, int width, int height, int bitsPerPixel, bool hasAlpha,
                  Resolution resolution) {
  createBitmapForOverwrite(bitmap, width, height, bitsPerPixel, hasAlpha, resolution);
  std::fill(bitmap.pixels_.begin(), bitmap.pixels_.end(), std::uint8_t{0});
}

// Surplus entries are ignored and missing ones leave the old colours: 16 entries given to an 8-bit
// bitmap replace 0 to 15 only.
void setPalette(ToolkitBitmap& bitmap, std::span<const PaletteEntry> entries) {
  if (bitmap.palette_.empty()) {
    throw PLTextException(kToolkitErrArgument, "Bitmap has no palette.");
  }
  const std::size_t count = std::min(bitmap.palette_.size(), entries.size());
  std::copy_n(entries.begin(), count, bitmap.palette_.begin());
}

// A field added to the bitmap must be swapped here too, or createBitmapForOverwrite would drop its
// new value.
void swapBitmaps(ToolkitBitmap& a, ToolkitBitmap& b) noexcept {
  std::swap(a.width_, b.width_);
  std::swap(a.height_, b.height_);
  std::swap(a.bitsPerPixel_, b.bitsPerPixel_);
  std::swap(a.hasAlpha_, b.hasAlpha_);
  std::swap(a.resolution_, b.resolution_);
  std::swap(a.rowBytes_, b.rowBytes_);
  a.pixels_.swap(b.pixels_);
  a.palette_.swap(b.palette_);
}
