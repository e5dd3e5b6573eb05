// Windows and OS/2 bitmaps, read by our own code: every depth from 1 to 32 bits, run-length
// packed 4- and 8-bit pictures, bit-field masks, top-down rows, and the JPEG or PNG a bitmap may
// wrap. Palette pictures stay indexed (1-bit as 1-bit), colour becomes 24-bit, colour with an
// alpha mask 32-bit.

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "decoders.h"

namespace decoders {
namespace {

enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kJpeg = 4,
  kPng = 5,
  kAlphaBitFields = 6,
};

// One colour channel of a 16- or 32-bit pixel: where its bits are and how to widen them to 8.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (mask != 0) {
      shift = std::countr_zero(mask);
      bits = std::countr_one(mask >> shift);
    }
  }
  std::uint8_t operator()(std::uint32_t pixel) const {
    if (bits == 0) {
      return 0;
    }
    const std::uint32_t v = (pixel & mask) >> shift & ((bits >= 32 ? 0u : 1u << bits) - 1u);
    if (bits >= 8) {
      return static_cast<std::uint8_t>(v >> (bits - 8));
    }
    return static_cast<std::uint8_t>(v * 255 / ((1u << bits) - 1));
  }
};

struct Header {
  std::int64_t width = 0;
  std::int64_t height = 0;  // positive; topDown says which way the rows run
  bool topDown = false;
  int bits = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t imageSize = 0;
  Resolution resolution;
  std::uint32_t coloursUsed = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool hasMasks = false;
  std::size_t paletteStart = 0;
  std::size_t paletteEntryBytes = 4;
  std::size_t pixelStart = 0;
};

Header readHeader(ByteReader& in, std::size_t fileSize) {
  Header h;
  in.seek(10);
  const std::uint32_t pixelOffset = in.u32le();
  const std::uint32_t infoSize = in.u32le();
  if (infoSize < 12 || infoSize > fileSize) {
    throwFormat("Corrupt BMP file: bad header size.");
  }
  bool os2v2 = false;
  if (infoSize == 12) {
    // OS/2 1.x: 16-bit unsigned sides, three-byte palette entries.
    h.width = in.u16le();
    h.height = in.u16le();
    in.skip(2);
    h.bits = in.u16le();
    h.paletteEntryBytes = 3;
  } else {
    if (infoSize < 16) {
      throwFormat("Corrupt BMP file: bad header size.");
    }
    // The longer headers share their first 40 bytes; OS/2 2.x headers may stop early, the missing
    // fields then being zero.
    os2v2 =
        infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124;
    std::uint8_t info[40] = {};
    const auto present = in.take(std::min<std::size_t>(infoSize, 40) - 4);
    std::copy(present.begin(), present.end(), info + 4);
    auto u32 = [&](int at) {
      return static_cast<std::uint32_t>(info[at]) | static_cast<std::uint32_t>(info[at + 1]) << 8 |
             static_cast<std::uint32_t>(info[at + 2]) << 16 |
             static_cast<std::uint32_t>(info[at + 3]) << 24;
    };
    h.width = static_cast<std::int32_t>(u32(4));
    const auto height = static_cast<std::int64_t>(static_cast<std::int32_t>(u32(8)));
    h.topDown = height < 0;
    h.height = height < 0 ? -height : height;
    h.bits = info[14] | info[15] << 8;
    h.compression = u32(16);
    h.imageSize = u32(20);
    h.resolution = {
        static_cast<int>(std::max<std::int32_t>(0, static_cast<std::int32_t>(u32(24)))),
        static_cast<int>(std::max<std::int32_t>(0, static_cast<std::int32_t>(u32(28))))};
    h.coloursUsed = u32(32);
    if (os2v2 && h.compression != kRgb && h.compression != kRle8 && h.compression != kRle4) {
      throwFormat("OS/2 BMP compression is not supported.");
    }
    if (!os2v2 && infoSize >= 52) {
      in.seek(14 + 40);
      for (int i = 0; i < (infoSize >= 56 ? 4 : 3); ++i) {
        h.masks[i] = in.u32le();
      }
      h.hasMasks = true;
    } else if (!os2v2 && (h.compression == kBitFields || h.compression == kAlphaBitFields)) {
      // A 40-byte header keeps its masks right after itself.
      in.seek(14 + 40);
      for (int i = 0; i < (h.compression == kAlphaBitFields ? 4 : 3); ++i) {
        h.masks[i] = in.u32le();
      }
      h.hasMasks = true;
    }
  }
  h.paletteStart = 14 + static_cast<std::size_t>(infoSize);
  if (infoSize == 40 && h.compression == kBitFields) {
    h.paletteStart += 12;
  } else if (infoSize == 40 && h.compression == kAlphaBitFields) {
    h.paletteStart += 16;
  }
  h.pixelStart = pixelOffset;
  if (h.width <= 0 || h.height == 0) {
    throwFormat("Corrupt BMP file: bad picture size.");
  }
  return h;
}

std::vector<PaletteEntry> readPalette(std::span<const std::uint8_t> bytes, const Header& h) {
  std::vector<PaletteEntry> palette(256);
  if (h.bits > 8) {
    return palette;
  }
  std::size_t count = h.coloursUsed != 0 ? h.coloursUsed : std::size_t{1} << h.bits;
  count = std::min<std::size_t>(count, 256);
  // The table ends where the pixels begin, whatever the count claims.
  const std::size_t end =
      h.pixelStart > h.paletteStart ? std::min(h.pixelStart, bytes.size()) : bytes.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = h.paletteStart + i * h.paletteEntryBytes;
    if (at + 3 > end) {
      break;
    }
    palette[i] = PaletteEntry{bytes[at], bytes[at + 1], bytes[at + 2], 0};
  }
  return palette;
}

// Rows are stored bottom first unless the height was negative.
int targetRow(const Header& h, std::int64_t storedRow) {
  return static_cast<int>(h.topDown ? storedRow : h.height - 1 - storedRow);
}

void decodeRle(ByteReader& in, const Header& h, ToolkitBitmap& out) {
  const bool four = h.compression == kRle4;
  const std::int64_t width = h.width;
  std::int64_t x = 0;
  std::int64_t row = 0;
  auto put = [&](std::uint8_t index) {
    if (x < width && row < h.height) {
      out.row(targetRow(h, row))[x] = index;
    }
    ++x;
  };
  // Every step takes at least two bytes, so the loop ends with the data.
  while (row < h.height) {
    if (in.remaining() < 2) {
      in.truncated();
    }
    const std::uint8_t count = in.u8();
    const std::uint8_t value = in.u8();
    if (count > 0) {
      for (int i = 0; i < count && x < width; ++i) {
        put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
      }
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++row;
    } else if (value == 1) {  // end of picture
      return;
    } else if (value == 2) {  // move right and up
      x += in.u8();
      row += in.u8();
    } else {  // a literal run of `value` pixels, padded to an even number of bytes
      const std::size_t bytes = four ? (value + 1u) / 2 : value;
      const auto literal = in.take(bytes);
      for (int i = 0; i < value; ++i) {
        put(four ? (i % 2 == 0 ? literal[i / 2] >> 4 : literal[i / 2] & 15) : literal[i]);
      }
      if (bytes % 2 != 0) {
        in.skip(1);
      }
    }
  }
}

void decodeRows(std::span<const std::uint8_t> bytes, const Header& h, ToolkitBitmap& out) {
  const auto width = static_cast<std::size_t>(h.width);
  const auto height = static_cast<std::size_t>(h.height);
  const std::uint64_t usedBytes = (static_cast<std::uint64_t>(width) * h.bits + 7) / 8;
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * h.bits + 31) / 32 * 4;
  if (h.pixelStart > bytes.size() || bytes.size() - h.pixelStart < usedBytes ||
      (bytes.size() - h.pixelStart - usedBytes) / stride < height - 1) {
    ByteReader(bytes, "BMP").truncated();
  }

  const Channel red(h.masks[0]);
  const Channel green(h.masks[1]);
  const Channel blue(h.masks[2]);
  const Channel alpha(h.masks[3]);
  for (std::size_t r = 0; r < height; ++r) {
    const std::uint8_t* in = bytes.data() + h.pixelStart + r * stride;
    std::uint8_t* o = out.row(targetRow(h, static_cast<std::int64_t>(r)));
    switch (h.bits) {
      case 1:
        std::memcpy(o, in, out.rowBytes());
        break;
      case 2:
      case 4:
      case 8: {
        const int per = 8 / h.bits;
        const unsigned mask = (1u << h.bits) - 1;
        for (std::size_t x = 0; x < width; ++x) {
          const int shift = 8 - h.bits * (1 + static_cast<int>(x % per));
          o[x] = static_cast<std::uint8_t>(in[x / per] >> shift & mask);
        }
        break;
      }
      case 24:
        std::memcpy(o, in, width * 3);
        break;
      case 16:
      case 32: {
        const std::size_t step = out.bitsPerPixel() / 8;
        for (std::size_t x = 0; x < width; ++x) {
          std::uint32_t p = 0;
          if (h.bits == 16) {
            p = static_cast<std::uint32_t>(in[2 * x] | in[2 * x + 1] << 8);
          } else {
            p = static_cast<std::uint32_t>(in[4 * x]) |
                static_cast<std::uint32_t>(in[4 * x + 1]) << 8 |
                static_cast<std::uint32_t>(in[4 * x + 2]) << 16 |
                static_cast<std::uint32_t>(in[4 * x + 3]) << 24;
          }
          std::uint8_t* px = o + x * step;
          px[0] = blue(p);
          px[1] = green(p);
          px[2] = red(p);
          if (step == 4) {
            px[3] = alpha(p);
          }
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

void decodeBmp(const DecodeSource& source, ToolkitBitmap& out) {
  const auto bytes = source.bytes;
  ByteReader in(bytes, "BMP");
  Header h = readHeader(in, bytes.size());

  if (h.compression == kJpeg || h.compression == kPng) {
    // The bitmap only wraps a JPEG or PNG stream.
    if (h.pixelStart >= bytes.size()) {
      in.truncated();
    }
    std::size_t length = bytes.size() - h.pixelStart;
    if (h.imageSize != 0) {
      length = std::min<std::size_t>(length, h.imageSize);
    }
    const DecodeSource inner = source.inner(bytes.subspan(h.pixelStart, length));
    if (h.compression == kJpeg) {
      decodeJpeg(inner, out);
    } else {
      decodePng(inner, out);
    }
    return;
  }

  const bool rle = h.compression == kRle8 || h.compression == kRle4;
  const bool fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
  if (h.compression > kAlphaBitFields || (h.compression == kRle8 && h.bits != 8) ||
      (h.compression == kRle4 && h.bits != 4) || (fields && h.bits != 16 && h.bits != 32)) {
    throwFormat("Unsupported BMP compression.");
  }
  if (h.bits != 1 && h.bits != 2 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 &&
      h.bits != 32) {
    throwFormat("Unsupported BMP bit depth.");
  }
  checkPictureSize(source, static_cast<std::uint64_t>(h.width),
                   static_cast<std::uint64_t>(h.height));

  if (!fields && h.bits == 16) {
    h.masks[0] = 0x7C00;
    h.masks[1] = 0x03E0;
    h.masks[2] = 0x001F;
    h.masks[3] = 0;
  } else if (!fields && h.bits == 32) {
    // Plain 32-bit pixels are blue, green, red and an unused byte.
    h.masks[0] = 0x00FF0000;
    h.masks[1] = 0x0000FF00;
    h.masks[2] = 0x000000FF;
    h.masks[3] = 0;
  }
  const bool alpha = (h.bits == 16 || h.bits == 32) && h.masks[3] != 0;
  const int outBits = h.bits == 1 ? 1 : h.bits <= 8 ? 8 : alpha ? 32 : 24;

  createBitmap(out, static_cast<int>(h.width), static_cast<int>(h.height), outBits, alpha,
               h.resolution);
  if (outBits <= 8) {
    setPalette(out, readPalette(bytes, h));
  }
  if (rle) {
    if (h.pixelStart >= bytes.size()) {
      in.truncated();
    }
    in.seek(h.pixelStart);
    decodeRle(in, h, out);
  } else {
    decodeRows(bytes, h, out);
  }

  if (alpha) {
    // Writers that set an alpha mask and leave every alpha byte zero mean an opaque picture.
    auto pixels = out.pixels();
    bool anyAlpha = false;
    for (std::size_t i = 3; i < pixels.size() && !anyAlpha; i += 4) {
      anyAlpha = pixels[i] != 0;
    }
    if (!anyAlpha) {
      for (std::size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 255;
      }
    }
  }
}

}  // namespace decoders
