// The composite image of a Photoshop file, read by our own code: grey (and duotone), indexed, RGB
// and CMYK documents at 8 or 16 bits a channel, raw or PackBits-compressed. Grey comes out 8-bit
// grey, indexed 8-bit with its colour table, the rest 24-bit, or 32-bit with alpha when the
// document has transparency. (stb_image also reads this, but un-mattes the alpha with a float
// conversion that overflows on colours a valid file never holds, and it ignores the colour mode.)

#include <algorithm>
#include <array>
#include <vector>

#include "decoders.h"

namespace decoders {
namespace {

enum ColourMode : std::uint16_t {
  kGrey = 1,
  kIndexed = 2,
  kRgb = 3,
  kCmyk = 4,
  kDuotone = 8,
};

// Photoshop marks a composite with transparency by a negative layer count in the layer
// information: its first extra channel is then the transparency. Otherwise extra channels are
// saved selections or spot colours, which say nothing about what shows.
bool hasMergedTransparency(std::span<const std::uint8_t> layersAndMasks) {
  ByteReader in(layersAndMasks, "PSD");
  if (in.remaining() < 6 || in.u32be() < 2) {
    return false;
  }
  return static_cast<std::int16_t>(in.u16be()) < 0;
}

}  // namespace

void decodePsd(const DecodeSource& source, ToolkitBitmap& out) {
  ByteReader in(source.bytes, "PSD");
  in.skip(4);  // signature
  if (in.u16be() != 1) {
    throwFormat("Unsupported PSD file: large document format.");
  }
  in.skip(6);
  const std::size_t channels = in.u16be();
  const std::uint64_t height = in.u32be();
  const std::uint64_t width = in.u32be();
  const int depth = in.u16be();
  const std::uint16_t mode = in.u16be();
  checkPictureSize(source, width, height);
  const std::size_t colourChannels = mode == kRgb ? 3 : mode == kCmyk ? 4 : 1;
  if ((mode != kGrey && mode != kIndexed && mode != kRgb && mode != kCmyk && mode != kDuotone) ||
      (depth != 8 && depth != 16) || (mode == kIndexed && depth != 8) ||
      channels < colourChannels) {
    throwFormat("Unsupported PSD colour mode or depth.");
  }

  const std::span<const std::uint8_t> colourData = in.take(in.u32be());
  in.skip(in.u32be());  // image resources
  const bool transparency = hasMergedTransparency(in.take(in.u32be()));
  const std::uint16_t compression = in.u16be();
  if (compression > 1) {
    throwFormat("Unsupported PSD compression.");
  }

  // The composite holds every channel one after the other, each as height rows; we need the
  // colour channels and, after them, the transparency when there is one.
  const bool alpha = transparency && channels > colourChannels && mode != kIndexed;
  const std::size_t used = colourChannels + (alpha ? 1 : 0);
  const std::size_t rowBytes =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(depth / 8);
  const std::size_t rows = channels * static_cast<std::size_t>(height);
  std::vector<std::size_t> packedSizes;
  if (compression == 1) {
    packedSizes.reserve(std::min<std::size_t>(rows, in.remaining() / 2));
    for (std::size_t r = 0; r < rows; ++r) {
      packedSizes.push_back(in.u16be());
    }
    std::uint64_t total = 0;
    for (std::size_t size : packedSizes) {
      total += size;
    }
    if (total > in.remaining()) {
      in.truncated();
    }
  } else if (static_cast<std::uint64_t>(rowBytes) * rows > in.remaining()) {
    in.truncated();
  }

  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  // One channel's samples, 8 bits each, for every pixel.
  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  std::vector<std::uint8_t> planes(pixels * used);
  std::vector<std::uint8_t> row(rowBytes);
  for (std::size_t c = 0; c < used; ++c) {
    for (std::size_t y = 0; y < static_cast<std::size_t>(h); ++y) {
      if (compression == 1) {
        std::fill(row.begin(), row.end(), 0);
        unpackBits(in.take(packedSizes[c * static_cast<std::size_t>(h) + y]), row, 1, "PSD");
      } else {
        const auto raw = in.take(rowBytes);
        std::copy(raw.begin(), raw.end(), row.begin());
      }
      std::uint8_t* plane = planes.data() + c * pixels + y * static_cast<std::size_t>(w);
      for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x) {
        plane[x] = row[depth == 16 ? 2 * x : x];  // the high byte of a 16-bit sample
      }
    }
  }

  const std::uint8_t* alphaPlane = alpha ? planes.data() + colourChannels * pixels : nullptr;
  bool anyClear = false;
  bool anyOpaque = false;
  for (std::size_t i = 0; alpha && i < pixels; ++i) {
    anyClear = anyClear || alphaPlane[i] != 255;
    anyOpaque = anyOpaque || alphaPlane[i] != 0;
  }
  // An alpha channel that is everywhere opaque, or everywhere zero, carries nothing.
  const bool keepAlpha = alpha && anyClear && anyOpaque;
  const int bits = keepAlpha ? 32 : colourChannels == 1 ? 8 : 24;
  createBitmap(out, w, h, bits, keepAlpha, {});
  if (mode == kIndexed) {
    std::array<PaletteEntry, 256> palette{};
    if (colourData.size() >= 768) {  // 256 reds, then 256 greens, then 256 blues
      for (std::size_t i = 0; i < 256; ++i) {
        palette[i] = {colourData[512 + i], colourData[256 + i], colourData[i], 0};
      }
    }
    setPalette(out, palette);
  } else if (bits == 8) {
    setGreyPalette(out);
  }

  for (std::size_t i = 0; i < pixels; ++i) {
    std::uint8_t* o = out.row(static_cast<int>(i / static_cast<std::size_t>(w))) +
                      (i % static_cast<std::size_t>(w)) * static_cast<std::size_t>(bits / 8);
    auto sample = [&](std::size_t c) { return planes[c * pixels + i]; };
    if (bits == 8) {
      o[0] = sample(0);
      continue;
    }
    int r = 0;
    int g = 0;
    int b = 0;
    if (mode == kRgb) {
      r = sample(0);
      g = sample(1);
      b = sample(2);
    } else if (mode == kCmyk) {
      // Photoshop stores ink inverted: 255 is none.
      const int k = sample(3);
      r = sample(0) * k / 255;
      g = sample(1) * k / 255;
      b = sample(2) * k / 255;
    } else {
      r = g = b = sample(0);
    }
    int a = 255;
    if (keepAlpha) {
      a = alphaPlane[i];
      // The composite is matted against white: take the white back out, to the nearest step
      // (put over white again, that gives back the stored colour exactly), within range for any
      // colour a damaged file may hold.
      auto unmatte = [a](int v) {
        return a == 0 ? 0 : std::clamp(((v - 255 + a) * 255 + a / 2) / a, 0, 255);
      };
      r = unmatte(r);
      g = unmatte(g);
      b = unmatte(b);
    }
    o[0] = static_cast<std::uint8_t>(b);
    o[1] = static_cast<std::uint8_t>(g);
    o[2] = static_cast<std::uint8_t>(r);
    if (bits == 32) {
      o[3] = static_cast<std::uint8_t>(a);
    }
  }
}

}  // namespace decoders
