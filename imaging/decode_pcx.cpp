// ZSoft PCX, read by our own code: 1-bit monochrome, 16-colour (planar or packed), 256-colour with
// the palette at the end of the file, and 24- or 32-bit colour as three or four planes.

#include <algorithm>
#include <array>
#include <vector>

#include "decoders.h"

namespace decoders {
namespace {

// Run-length decoding: a byte with both top bits set repeats the next byte (its low six bits many
// times); runs may carry over from one line to the next.
class PcxRuns {
 public:
  PcxRuns(ByteReader& in, bool packed) : in_(in), packed_(packed) {}

  void fill(std::span<std::uint8_t> line) {
    std::size_t i = 0;
    while (i < line.size()) {
      if (pending_ > 0) {
        const std::size_t n = std::min<std::size_t>(pending_, line.size() - i);
        std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(i), n, value_);
        i += n;
        pending_ -= n;
        continue;
      }
      const std::uint8_t c = in_.u8();  // every step takes a byte, so the loop ends with the data
      if (packed_ && (c & 0xC0) == 0xC0) {
        pending_ = c & 0x3F;
        value_ = in_.u8();
      } else {
        line[i++] = c;
      }
    }
  }

 private:
  ByteReader& in_;
  bool packed_;
  std::size_t pending_ = 0;
  std::uint8_t value_ = 0;
};

}  // namespace

void decodePcx(const DecodeSource& source, ToolkitBitmap& out) {
  const auto bytes = source.bytes;
  ByteReader in(bytes, "PCX");
  in.skip(1);
  const int version = in.u8();
  const bool packed = in.u8() == 1;
  const int bits = in.u8();
  const int xMin = in.u16le();
  const int yMin = in.u16le();
  const int xMax = in.u16le();
  const int yMax = in.u16le();
  const int dpiX = in.u16le();
  const int dpiY = in.u16le();
  const auto headerPalette = in.take(48);
  in.skip(1);
  const int planes = in.u8();
  const std::size_t lineBytes = in.u16le();
  in.seek(128);
  if (xMax < xMin || yMax < yMin) {
    throwFormat("Corrupt PCX file: bad picture size.");
  }
  const std::uint64_t width = static_cast<std::uint64_t>(xMax - xMin) + 1;
  const std::uint64_t height = static_cast<std::uint64_t>(yMax - yMin) + 1;

  int outBits = 0;
  if (bits == 8 && planes == 1) {
    outBits = 8;
  } else if (bits == 8 && (planes == 3 || planes == 4)) {
    outBits = planes == 3 ? 24 : 32;
  } else if (bits == 1 && planes == 1) {
    outBits = 1;
  } else if ((bits == 1 && planes <= 4) || ((bits == 2 || bits == 4) && planes == 1)) {
    outBits = 8;
  } else {
    throwFormat("Unsupported PCX layout.");
  }
  checkPictureSize(source, width, height);
  if (lineBytes * 8 < width * static_cast<std::uint64_t>(bits)) {
    throwFormat("Corrupt PCX file: lines too short for the width.");
  }
  // A run byte pair gives at most 63 bytes: a file too short for the picture is refused before it
  // is made.
  const std::uint64_t rasterBytes = lineBytes * static_cast<std::uint64_t>(planes) * height;
  if ((packed ? rasterBytes / 63 : rasterBytes) > in.remaining()) {
    in.truncated();
  }

  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  const Resolution resolution{static_cast<int>(dpiX * 39.37), static_cast<int>(dpiY * 39.37)};
  createBitmap(out, w, h, outBits, outBits == 32, resolution);

  std::array<PaletteEntry, 256> palette{};
  if (outBits == 1) {
    palette[0] = {0, 0, 0, 0};
    palette[1] = {255, 255, 255, 0};
  } else if (outBits == 8 && bits == 8) {
    // The 256-colour palette: a 12 byte, then 768 bytes of red, green, blue at the very end.
    const bool hasPalette = bytes.size() >= 128 + 769 && bytes[bytes.size() - 769] == 0x0C;
    if (!hasPalette && version >= 5) {
      in.truncated();  // version 5 always ends with it: the end of the file is missing
    }
    if (hasPalette) {
      const auto* p = bytes.data() + bytes.size() - 768;
      for (std::size_t i = 0; i < 256; ++i) {
        palette[i] = {p[3 * i + 2], p[3 * i + 1], p[3 * i], 0};
      }
    } else {
      for (std::size_t i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        palette[i] = {v, v, v, 0};
      }
    }
  } else if (outBits == 8) {
    for (std::size_t i = 0; i < 16; ++i) {
      palette[i] = {headerPalette[3 * i + 2], headerPalette[3 * i + 1], headerPalette[3 * i], 0};
    }
  }
  if (outBits <= 8) {
    setPalette(out, palette);
  }

  PcxRuns runs(in, packed);
  std::vector<std::uint8_t> line(lineBytes * static_cast<std::size_t>(planes));
  for (int y = 0; y < h; ++y) {
    runs.fill(line);
    std::uint8_t* row = out.row(y);
    if (outBits == 1) {
      std::copy_n(line.begin(), out.rowBytes(), row);
    } else if (outBits == 8 && planes == 1) {
      const int per = 8 / bits;
      const unsigned mask = (1u << bits) - 1;
      for (int x = 0; x < w; ++x) {
        const int shift = 8 - bits * (1 + x % per);
        row[x] = static_cast<std::uint8_t>(line[static_cast<std::size_t>(x / per)] >> shift & mask);
      }
    } else if (outBits == 8) {
      // One bit per plane, plane 0 the lowest bit of the index.
      for (int x = 0; x < w; ++x) {
        int index = 0;
        for (int p = 0; p < planes; ++p) {
          const std::uint8_t byte = line[static_cast<std::size_t>(p) * lineBytes + x / 8];
          index |= (byte >> (7 - x % 8) & 1) << p;
        }
        row[x] = static_cast<std::uint8_t>(index);
      }
    } else {
      const std::size_t step = static_cast<std::size_t>(outBits / 8);
      for (int x = 0; x < w; ++x) {
        std::uint8_t* o = row + static_cast<std::size_t>(x) * step;
        o[2] = line[static_cast<std::size_t>(x)];
        o[1] = line[lineBytes + static_cast<std::size_t>(x)];
        o[0] = line[2 * lineBytes + static_cast<std::size_t>(x)];
        if (step == 4) {
          o[3] = line[3 * lineBytes + static_cast<std::size_t>(x)];
        }
      }
    }
  }
}

}  // namespace decoders
