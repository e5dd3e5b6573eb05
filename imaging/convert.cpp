// Depth conversion. Every path builds the result in a fresh bitmap and swaps it in at the end, so
// that destination may be the source itself and a failure leaves destination as it was.
#include <algorithm>
#include <array>
#include <cstring>

#include "imaging/toolkit.h"

namespace {

// Blue, green, red, alpha for each value an indexed pixel can take.
using ColourTable = std::array<std::array<std::uint8_t, 4>, 256>;

ColourTable colourTableOf(const ToolkitBitmap& source) {
  ColourTable table{};
  const std::vector<PaletteEntry>& palette = source.palette();
  for (std::size_t i = 0; i < palette.size() && i < table.size(); ++i) {
    table[i] = {palette[i].blue, palette[i].green, palette[i].red, 255};
  }
  return table;
}

int indexAt(const std::uint8_t* row, int x, int bitsPerPixel) {
  if (bitsPerPixel == 8) {
    return row[x];
  }
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// 8 bits to 32, the commonest expansion (every stored photo's picture on the way to its
// thumbnail): one table word per pixel.
void expand8To32(const ToolkitBitmap& source, ToolkitBitmap& result, const ColourTable& table) {
  std::array<std::uint32_t, 256> words{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    std::memcpy(&words[i], table[i].data(), sizeof words[i]);
  }
  const auto width = static_cast<std::size_t>(source.width());
  for (int y = 0; y < source.height(); ++y) {
    const std::uint8_t* in = source.row(y);
    std::uint8_t* out = result.row(y);
    for (std::size_t x = 0; x < width; ++x) {
      std::memcpy(out + x * 4, &words[in[x]], 4);
    }
  }
}

// Indexed (1 or 8 bits) to 24 or 32 bits through the palette.
void expandIndexed(const ToolkitBitmap& source, ToolkitBitmap& result, int depth) {
  const ColourTable table = colourTableOf(source);
  if (source.bitsPerPixel() == 8 && depth == 32) {
    expand8To32(source, result, table);
    return;
  }
  const int bytesPerPixel = depth / 8;
  for (int y = 0; y < source.height(); ++y) {
    const std::uint8_t* in = source.row(y);
    std::uint8_t* out = result.row(y);
    for (int x = 0; x < source.width(); ++x) {
      std::memcpy(out + static_cast<std::size_t>(x) * bytesPerPixel,
                  table[indexAt(in, x, source.bitsPerPixel())].data(), bytesPerPixel);
    }
  }
}

void widenTo32(const ToolkitBitmap& source, ToolkitBitmap& result) {
  for (int y = 0; y < source.height(); ++y) {
    const std::uint8_t* in = source.row(y);
    std::uint8_t* out = result.row(y);
    for (int x = 0; x < source.width(); ++x, in += 3, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 255;
    }
  }
}

void narrowTo24(const ToolkitBitmap& source, ToolkitBitmap& result) {
  for (int y = 0; y < source.height(); ++y) {
    const std::uint8_t* in = source.row(y);
    std::uint8_t* out = result.row(y);
    for (int x = 0; x < source.width(); ++x, in += 4, out += 3) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  }
}

}  // namespace

void copyBitmap(ToolkitBitmap& destination, const ToolkitBitmap& source, int depth) {
  const int from = source.bitsPerPixel();
  if (depth == 0) {
    depth = from;
  }
  if (depth != from && depth != 24 && depth != 32) {
    throw PLTextException(kToolkitErrArgument, "Unsupported depth conversion.");
  }
  if (&destination == &source && depth == from) {
    return;
  }

  ToolkitBitmap result;
  if (depth == from) {
    createBitmapForOverwrite(result, source.width(), source.height(), depth, source.hasAlpha(),
                             source.resolution());
    std::copy(source.pixels().begin(), source.pixels().end(), result.pixels().begin());
    if (!source.palette().empty()) {
      setPalette(result, source.palette());
    }
    swapBitmaps(destination, result);
    return;
  }

  // Only a 32-bit source keeps an alpha channel worth the name, and only in a 32-bit result, which
  // was handled above as an exact copy.
  createBitmapForOverwrite(result, source.width(), source.height(), depth, false,
                           source.resolution());
  if (from == 1 || from == 8) {
    expandIndexed(source, result, depth);
  } else if (from == 24) {
    widenTo32(source, result);
  } else {
    narrowTo24(source, result);
  }
  swapBitmaps(destination, result);
}
