// Netpbm pictures, plain (P1, P2, P3) and binary (P4, P5, P6), with any maximum value up to 65535
// scaled to 8 bits. Bitmaps come out 1-bit, grey maps 8-bit grey, pixmaps 24-bit.

#include <cctype>

#include "decoders.h"

namespace decoders {
namespace {

class PnmReader {
 public:
  explicit PnmReader(std::span<const std::uint8_t> bytes) : in_(bytes, "PNM") {}

  // A header or plain-format number, after any white space and comments.
  std::uint64_t number() {
    skipSpace();
    if (in_.atEnd()) {
      in_.truncated();
    }
    std::uint64_t value = 0;
    bool any = false;
    while (!in_.atEnd() && std::isdigit(peek())) {
      value = value * 10 + static_cast<std::uint64_t>(in_.u8() - '0');
      any = true;
      if (value > 0xFFFFFFFFu) {
        throwFormat("Corrupt PNM file: number too large.");
      }
    }
    if (!any) {
      throwFormat("Corrupt PNM file: a number was expected.");
    }
    return value;
  }

  // One plain-bitmap digit: P1 allows them without separators.
  int bit() {
    skipSpace();
    const std::uint8_t c = in_.u8();
    if (c != '0' && c != '1') {
      throwFormat("Corrupt PNM file: bad bit.");
    }
    return c - '0';
  }

  ByteReader& raw() { return in_; }

  void skipSpace() {
    while (!in_.atEnd()) {
      const std::uint8_t c = peek();
      if (c == '#') {
        while (!in_.atEnd() && in_.u8() != '\n') {
        }
      } else if (std::isspace(c)) {
        in_.skip(1);
      } else {
        break;
      }
    }
  }

 private:
  std::uint8_t peek() {
    const std::size_t at = in_.position();
    const std::uint8_t c = in_.u8();
    in_.seek(at);
    return c;
  }

  ByteReader in_;
};

}  // namespace

void decodePnm(const DecodeSource& source, ToolkitBitmap& out) {
  PnmReader pnm(source.bytes);
  ByteReader& in = pnm.raw();
  in.skip(1);
  const int kind = in.u8() - '0';
  const bool plain = kind <= 3;
  const bool bitmap = kind == 1 || kind == 4;
  const bool colour = kind == 3 || kind == 6;
  const std::uint64_t width = pnm.number();
  const std::uint64_t height = pnm.number();
  const std::uint64_t maxValue = bitmap ? 1 : pnm.number();
  if (maxValue == 0 || maxValue > 65535) {
    throwFormat("Corrupt PNM file: bad maximum value.");
  }
  checkPictureSize(source, width, height);
  if (!plain) {
    in.skip(1);  // the single white-space character before the raster
  } else {
    // Every plain sample takes a digit and all but a bitmap's a separator: a file too short to
    // hold them is refused before the picture is made.
    const std::uint64_t samples = width * height * (colour ? 3u : 1u);
    if (samples * (bitmap ? 1u : 2u) - (bitmap ? 0u : 1u) > in.remaining()) {
      in.truncated();
    }
  }

  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  const int bits = bitmap ? 1 : colour ? 24 : 8;
  createBitmap(out, w, h, bits, false, {});
  if (bitmap) {
    const PaletteEntry whiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    setPalette(out, whiteBlack);
  } else if (!colour) {
    setGreyPalette(out);
  }

  if (bitmap) {
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = out.row(y);
      if (!plain) {
        const auto packed = in.take(out.rowBytes());
        std::copy(packed.begin(), packed.end(), row);
        continue;
      }
      for (int x = 0; x < w; ++x) {
        row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | pnm.bit() << (7 - x % 8));
      }
    }
    return;
  }

  const bool wide = maxValue > 255;
  auto sample = [&]() -> std::uint8_t {
    std::uint64_t v = 0;
    if (plain) {
      v = pnm.number();
    } else if (wide) {
      v = in.u16be();
    } else {
      v = in.u8();
    }
    if (v > maxValue) {
      v = maxValue;
    }
    return static_cast<std::uint8_t>((v * 255 + maxValue / 2) / maxValue);
  };
  if (!plain) {
    // Check the raster is all there before filling the picture.
    const std::uint64_t need = width * height * (colour ? 3u : 1u) * (wide ? 2u : 1u);
    if (need > in.remaining()) {
      in.truncated();
    }
  }
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = out.row(y);
    for (int x = 0; x < w; ++x) {
      if (colour) {
        const std::uint8_t r = sample();
        const std::uint8_t g = sample();
        const std::uint8_t b = sample();
        row[3 * x] = b;
        row[3 * x + 1] = g;
        row[3 * x + 2] = r;
      } else {
        row[x] = sample();
      }
    }
  }
}

}  // namespace decoders
