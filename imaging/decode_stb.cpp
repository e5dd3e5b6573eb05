// TGA through stb_image (Debian's libstb-dev header, compiled here with only its TGA reader). Grey
// comes out 8-bit with a grey palette, colour 24-bit, colour with a real alpha channel 32-bit with
// alpha.

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

#include <climits>
#include <memory>

#include "decoders.h"

namespace decoders {
namespace {

struct StbFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

void decodeWithStb(const DecodeSource& source, const char* format, ToolkitBitmap& out) {
  if (source.bytes.size() > INT_MAX) {
    throw PLTextException(kToolkitErrNoMemory, "File too large.");
  }
  const auto* data = source.bytes.data();
  const int length = static_cast<int>(source.bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  // The header first, so that no buffer is made for a picture we would refuse.
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
    throwFormat(std::string("Corrupt ") + format + " file: " + stbi_failure_reason() + ".");
  }
  checkPictureSize(source, static_cast<std::uint64_t>(std::max(width, 0)),
                   static_cast<std::uint64_t>(std::max(height, 0)));
  std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(data, length, &width, &height, &channels, 0));
  if (!pixels) {
    const std::string reason = stbi_failure_reason();
    if (reason == "outofmem") {
      throw PLTextException(kToolkitErrNoMemory, "Out of memory.");
    }
    throwFormat(std::string("Corrupt ") + format + " file: " + reason + ".");
  }
  checkDimensions(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                  source.maxPixels);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const stbi_uc* p = pixels.get();
  const auto n = static_cast<std::size_t>(channels);

  // An alpha channel that is everywhere opaque, or everywhere zero (TGA attribute bits that
  // writers leave unset), carries nothing.
  bool alpha = false;
  if (channels == 2 || channels == 4) {
    bool allOpaque = true;
    bool allClear = true;
    for (std::size_t i = 0; i < count; ++i) {
      const stbi_uc a = p[i * n + n - 1];
      allOpaque = allOpaque && a == 255;
      allClear = allClear && a == 0;
    }
    alpha = !allOpaque && !allClear;
  }
  const bool grey = channels <= 2;
  const int bits = alpha ? 32 : grey ? 8 : 24;
  createBitmap(out, width, height, bits, alpha, {});
  if (bits == 8) {
    setGreyPalette(out);
  }
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = out.row(y);
    const stbi_uc* in = p + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * n;
    for (int x = 0; x < width; ++x, in += n) {
      if (bits == 8) {
        row[x] = in[0];
        continue;
      }
      std::uint8_t* o = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(bits / 8);
      o[0] = grey ? in[0] : in[2];
      o[1] = grey ? in[0] : in[1];
      o[2] = in[0];
      if (bits == 32) {
        o[3] = in[n - 1];
      }
    }
  }
}

}  // namespace

bool looksLikeTga(std::span<const std::uint8_t> b) {
  // No magic number: the 18-byte header has to hold together instead.
  if (b.size() < 18) {
    return false;
  }
  const int mapType = b[1];
  const int type = b[2];
  const int mapEntryBits = b[7];
  const int width = b[12] | b[13] << 8;
  const int height = b[14] | b[15] << 8;
  const int depth = b[16];
  const bool mapped = type == 1 || type == 9;
  const bool grey = type == 3 || type == 11;
  const bool colour = type == 2 || type == 10;
  if (!(mapped || grey || colour) || mapType > 1 || (mapped && mapType != 1)) {
    return false;
  }
  if (mapType == 1 && mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 &&
      mapEntryBits != 32) {
    return false;
  }
  if ((b[17] & 0xC0) != 0 || width == 0 || height == 0) {
    return false;
  }
  if (mapped) {
    return depth == 8 || depth == 16;
  }
  if (grey) {
    return depth == 8 || depth == 16;
  }
  return depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

void decodeTga(const DecodeSource& source, ToolkitBitmap& out) {
  // stb reads zeros past the end of the data, so a file cut short would decode without complaint:
  // walk the layout first and refuse one that does not hold its pixels.
  const auto b = source.bytes;
  ByteReader in(b, "TGA");
  const std::size_t idBytes = in.u8();
  in.skip(1);
  const int type = in.u8();
  in.skip(2);
  const std::uint64_t mapEntries = in.u16le();
  const std::uint64_t mapEntryBits = in.u8();
  in.skip(4);
  const std::uint64_t width = in.u16le();
  const std::uint64_t height = in.u16le();
  const std::uint64_t pixelBytes = (in.u8() + 7u) / 8;
  in.skip(1);
  checkDimensions(width, height, source.maxPixels);
  in.skip(idBytes);
  in.skip(mapEntries * ((mapEntryBits + 7) / 8));
  const std::uint64_t pixels = width * height;
  if (type <= 3) {
    in.skip(pixels * pixelBytes);
  } else {
    // Run-length packets: a header byte, then one pixel repeated or that many literal pixels.
    // Every packet takes at least a byte, so the walk ends with the data.
    for (std::uint64_t done = 0; done < pixels;) {
      const std::uint8_t header = in.u8();
      const std::uint64_t count = (header & 0x7Fu) + 1;
      in.skip((header & 0x80) != 0 ? pixelBytes : count * pixelBytes);
      done += count;
    }
  }
  decodeWithStb(source, "TGA", out);
}

}  // namespace decoders
