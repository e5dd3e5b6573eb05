// Helpers every decoder shares: size checks, the grey palette, and EXIF orientation.

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstring>

#include "decoders.h"

namespace decoders {

// Every malformed-input error in these decoders goes through here, so they all carry
// kToolkitErrFormat. Callers rely on it not returning and have no fallback after the call.
void throwFormat(const std::string& text) {
  throw PLTextException(kToolkitErrFormat, text);
}

// An empty picture is reported as a format error, an oversized one as kToolkitErrNoMemory, so a
// caller can tell the two apart.
void checkDimensions(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels) {
  if (width == 0 || height == 0) {
    throwFormat("The picture has no pixels.");
  }
  // Each side alone must fit an int; the product cannot overflow once both are below 2^32.
  if (width > INT_MAX || height > INT_MAX || width * height > maxPixels) {
    throw PLTextException(kToolkitErrNoMemory, "Picture too large.");
  }
}

// The limits are checked before the callback runs, so both casts to int keep their values. The
// callback is optional: the pointer may be null or what it points to empty.
void checkPictureSize(const DecodeSource& source, std::uint64_t width, std::uint64_t height) {
  checkDimensions(width, height, source.maxPixels);
  if (source.acceptSize != nullptr && *source.acceptSize) {
    (*source.acceptSize)(BitmapSize{static_cast<int>(width), static_cast<int>(height)});
  }
}

void setGreyPalette(ToolkitBitmap& bitmap) {
  std::array<PaletteEntry, 256> grey{};
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    grey[static_cast<std::size_t>(i)] = PaletteEntry{v, v, v, 0};
  }
  setPalette(bitmap, grey);
}

namespace {

// Where the pixel at (x, y) of the upright picture comes from in the stored one (width w, height
// h): column x0 + xFromX * x + xFromY * y of row y0 + yFromX * x + yFromY * y. Orientations 5 to
// 8 swap the sides.
struct SourceOf {
  int x0 = 0;
  int xFromX = 1;
  int xFromY = 0;
  int y0 = 0;
  int yFromX = 0;
  int yFromY = 1;

  static SourceOf forOrientation(int orientation, int w, int h) {
    switch (orientation) {
      case 2:
        return {w - 1, -1, 0, 0, 0, 1};
      case 3:
        return {w - 1, -1, 0, h - 1, 0, -1};
      case 4:
        return {0, 1, 0, h - 1, 0, -1};
      case 5:
        return {0, 0, 1, 0, 1, 0};
      case 6:
        return {0, 0, 1, h - 1, -1, 0};
      case 7:
        return {w - 1, 0, -1, h - 1, -1, 0};
      case 8:
        return {w - 1, 0, -1, 0, 1, 0};
      default:
        return {};
    }
  }
};

// Copies into upright the pixels of stored rows firstRow to endRow - 1, row firstRow at rows, in
// square tiles: a turn reads the stored picture down its columns, and a tile keeps the rows it
// reads in the cache while it walks across them, where row after row of the whole picture would
// fetch every source pixel from memory on its own.
template <std::size_t PixelBytes>
void copyTurned(const std::uint8_t* rows, std::size_t rowBytes, int firstRow, int endRow,
                ToolkitBitmap& upright, const SourceOf& from) {
  constexpr int kTile = 64;
  const auto stride = static_cast<std::ptrdiff_t>(rowBytes);
  const auto pixelBytes = static_cast<std::ptrdiff_t>(PixelBytes);
  // How far the source moves for one step along an upright row.
  const std::ptrdiff_t step = from.xFromX * pixelBytes + from.yFromX * stride;
  // The upright pixels those stored rows hold: a band of columns for a quarter turn, of rows
  // otherwise, the stored rows running one way or the other.
  int beginX = 0;
  int endX = upright.width();
  int beginY = 0;
  int endY = upright.height();
  int& begin = from.yFromX != 0 ? beginX : beginY;
  int& end = from.yFromX != 0 ? endX : endY;
  if (from.yFromX + from.yFromY > 0) {
    begin = firstRow - from.y0;
    end = endRow - from.y0;
  } else {
    begin = from.y0 - (endRow - 1);
    end = from.y0 - firstRow + 1;
  }
  for (int tileY = beginY; tileY < endY; tileY += kTile) {
    const int tileEndY = std::min(endY, tileY + kTile);
    for (int tileX = beginX; tileX < endX; tileX += kTile) {
      const int tileEndX = std::min(endX, tileX + kTile);
      for (int y = tileY; y < tileEndY; ++y) {
        const std::ptrdiff_t sx = from.x0 + from.xFromX * tileX + from.xFromY * y;
        const std::ptrdiff_t sy = from.y0 + from.yFromX * tileX + from.yFromY * y;
        // An offset, not a pointer: past the last pixel of a tile's row it may point outside.
        std::ptrdiff_t source = (sy - firstRow) * stride + sx * pixelBytes;
        std::uint8_t* out = upright.row(y) + static_cast<std::size_t>(tileX) * PixelBytes;
        for (int x = tileX; x < tileEndX; ++x, source += step, out += PixelBytes) {
          std::memcpy(out, rows + source, PixelBytes);
        }
      }
    }
  }
}

}  // namespace

BitmapSize uprightSize(BitmapSize stored, int orientation) {
  return orientation >= 5 && orientation <= 8 ? BitmapSize{stored.height, stored.width} : stored;
}

void copyStoredRowsUpright(const std::uint8_t* rows, std::size_t rowBytes, int firstRow, int endRow,
                           BitmapSize stored, int orientation, ToolkitBitmap& upright) {
  const SourceOf from = SourceOf::forOrientation(orientation, stored.width, stored.height);
  switch (upright.bitsPerPixel()) {
    case 8:
      copyTurned<1>(rows, rowBytes, firstRow, endRow, upright, from);
      break;
    case 24:
      copyTurned<3>(rows, rowBytes, firstRow, endRow, upright, from);
      break;
    default:
      copyTurned<4>(rows, rowBytes, firstRow, endRow, upright, from);
      break;
  }
}

void applyExifOrientation(ToolkitBitmap& bitmap, int orientation) {
  if (orientation < 2 || orientation > 8 || bitmap.empty()) {
    return;
  }
  const int bits = bitmap.bitsPerPixel();
  if (bits != 8 && bits != 24 && bits != 32) {
    return;
  }
  const BitmapSize stored = bitmapSize(bitmap);
  const BitmapSize size = uprightSize(stored, orientation);
  ToolkitBitmap upright;
  // Every pixel is copied, and rows hold nothing after their last pixel.
  createBitmapForOverwrite(upright, size.width, size.height, bits, bitmap.hasAlpha(),
                           bitmap.resolution());
  if (bits == 8) {
    setPalette(upright, bitmap.palette());
  }
  copyStoredRowsUpright(bitmap.row(0), bitmap.rowBytes(), 0, stored.height, stored, orientation,
                        upright);
  swapBitmaps(bitmap, upright);
}

// Returns 1, meaning upright, for anything missing or malformed; it never throws, so bad metadata
// does not stop a picture from loading.
int exifOrientation(std::span<const std::uint8_t> tiff) {
  // A TIFF header ("II" or "MM", 42, offset of IFD0), then IFD0: a count and 12-byte entries of
  // tag, type, count, value. Orientation is tag 0x0112, type SHORT, one value.
  if (tiff.size() < 8) {
    return 1;
  }
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) {
    return 1;
  }
  auto u16 = [&](std::size_t at) -> std::uint32_t {
    return little ? (tiff[at] | tiff[at + 1] << 8) : (tiff[at] << 8 | tiff[at + 1]);
  };
  auto u32 = [&](std::size_t at) -> std::uint32_t {
    return little ? (u16(at) | u16(at + 2) << 16) : (u16(at) << 16 | u16(at + 2));
  };
  if (u16(2) != 42) {
    return 1;
  }
  // Held in 64 bits so that an offset near 2^32 cannot wrap past the bounds checks.
  const std::uint64_t ifd = u32(4);
  if (ifd + 2 > tiff.size()) {
    return 1;
  }
  const std::uint32_t count = u16(static_cast<std::size_t>(ifd));
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t entry = ifd + 2 + std::uint64_t{12} * i;
    // This one check covers every read from the entry below.
    if (entry + 12 > tiff.size()) {
      return 1;
    }
    const auto at = static_cast<std::size_t>(entry);
    if (u16(at) == 0x0112) {
      const std::uint32_t type = u16(at + 2);
      if (type != 3 || u32(at + 4) != 1) {
        return 1;
      }
      // A SHORT fills the first two bytes of the four-byte value field in either byte order.
      // Big-endian 00 06 00 00 gives 6 here, where u32 would give 0x00060000.
      const std::uint32_t value = u16(at + 8);
      return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
  }
  return 1;
}

// Expands PackBits data whose counts are in groups of `unit` bytes. Output beyond `out` is
// dropped; if the data ends between steps, the rest of `out` stays untouched and nothing is
// thrown.
void unpackBits(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out, std::size_t unit,
                const char* format) {
  auto endsEarly = [format]() {
    throwFormat(std::string("Corrupt ") + format + " file: packed row ends early.");
  };
  std::size_t i = 0;
  std::size_t o = 0;
  // Every step takes at least the count byte, so the loop ends with the data.
  while (i < packed.size() && o < out.size()) {
    // The count byte is signed: 2 copies the next three units, while 0xFE is -2 and repeats the
    // next unit 1 + 2 = 3 times. -128 does nothing and has no data after it.
    const auto n = static_cast<std::int8_t>(packed[i++]);
    if (n >= 0) {
      const std::size_t length = (static_cast<std::size_t>(n) + 1) * unit;
      if (length > packed.size() - i) {
        endsEarly();
      }
      const std::size_t copied = std::min(length, out.size() - o);
      std::copy_n(packed.begin() + static_cast<std::ptrdiff_t>(i), copied,
                  out.begin() + static_cast<std::ptrdiff_t>(o));
      // Moves past the whole run even when the copy was clipped.
      i += length;
      o += copied;
    } else if (n != -128) {
      if (unit > packed.size() - i) {
        endsEarly();
      }
      const auto repeat = static_cast<std::size_t>(1 - n);
      for (std::size_t r = 0; r < repeat && o < out.size(); ++r) {
        for (std::size_t u = 0; u < unit && o < out.size(); ++u) {
          out[o++] = packed[i + u];
        }
      }
      i += unit;
    }
  }
}

}  // namespace decoders
