// Macintosh PICT (version 2), read by our own code: the first pixel-map or bitmap opcode of the
// picture (PackBitsRect, DirectBitsRect and their unpacked and region forms) is the picture; the
// drawing opcodes before it are skipped. Indexed pixel maps come out 8-bit (1-bit bitmaps 1-bit),
// 16- and 32-bit direct pixels 24-bit. Version 1 pictures and pictures that only draw are
// refused.

#include <algorithm>
#include <array>
#include <vector>

#include "decoders.h"

namespace decoders {
namespace {

constexpr std::size_t kHeaderBytes = 512;  // a file starts with 512 bytes for the application

bool versionTwoAt(std::span<const std::uint8_t> b, std::size_t at) {
  // picture size (2), frame (8), then the version opcode 0x0011 with version 0x02FF
  return b.size() >= at + 14 && b[at + 10] == 0x00 && b[at + 11] == 0x11 && b[at + 12] == 0x02 &&
         b[at + 13] == 0xFF;
}

bool versionOneAt(std::span<const std::uint8_t> b, std::size_t at) {
  return b.size() >= at + 12 && b[at + 10] == 0x11 && b[at + 11] == 0x01;
}

// Skips the data of a drawing opcode; the lengths are QuickDraw's.
void skipOpcode(ByteReader& in, std::uint16_t op) {
  auto skipSized16 = [&]() {  // a length word that counts itself
    const std::uint16_t size = in.u16be();
    if (size < 2) {
      throwFormat("Corrupt PICT file: bad region or polygon size.");
    }
    in.skip(size - 2u);
  };
  auto skipCounted16 = [&]() { in.skip(in.u16be()); };
  auto skipCounted32 = [&]() { in.skip(in.u32be()); };
  switch (op) {
    case 0x0000:
    case 0x001C:
    case 0x001E:
    case 0x0017:
    case 0x0018:
    case 0x0019:
      return;
    case 0x0001:
      return skipSized16();
    case 0x0004:
      return in.skip(1);
    case 0x0003:
    case 0x0005:
    case 0x0008:
    case 0x000D:
    case 0x0011:
    case 0x0015:
    case 0x0016:
    case 0x0023:
    case 0x00A0:
      return in.skip(2);
    case 0x0006:
    case 0x0007:
    case 0x000B:
    case 0x000C:
    case 0x000E:
    case 0x000F:
    case 0x0021:
      return in.skip(4);
    case 0x001A:
    case 0x001B:
    case 0x001D:
    case 0x001F:
    case 0x0022:
      return in.skip(6);
    case 0x0002:
    case 0x0009:
    case 0x000A:
    case 0x0010:
    case 0x0020:
      return in.skip(8);
    case 0x0C00:
      return in.skip(24);
    case 0x0028:  // long text: a point, then a counted string
      in.skip(4);
      return in.skip(in.u8());
    case 0x0029:
    case 0x002A:  // short offset, counted string
      in.skip(1);
      return in.skip(in.u8());
    case 0x002B:
      in.skip(2);
      return in.skip(in.u8());
    case 0x00A1:  // long comment: kind, then counted data
      in.skip(2);
      return skipCounted16();
    case 0x0012:
    case 0x0013:
    case 0x0014:
      throwFormat("PICT pixel patterns are not supported.");
    default:
      break;
  }
  if (op >= 0x0024 && op <= 0x002F) {
    return skipCounted16();
  }
  if (op >= 0x0030 && op <= 0x0037) {  // rectangles
    return in.skip(8);
  }
  if ((op >= 0x0038 && op <= 0x003F) || (op >= 0x0048 && op <= 0x004F) ||
      (op >= 0x0058 && op <= 0x005F) || (op >= 0x0078 && op <= 0x007F) ||
      (op >= 0x0088 && op <= 0x008F) || (op >= 0x00B0 && op <= 0x00CF) ||
      (op >= 0x8000 && op <= 0x80FF)) {
    return;  // "same shape again" and reserved opcodes without data
  }
  if ((op >= 0x0040 && op <= 0x0047) || (op >= 0x0050 && op <= 0x0057)) {
    return in.skip(8);
  }
  if (op >= 0x0060 && op <= 0x0067) {
    return in.skip(12);
  }
  if (op >= 0x0068 && op <= 0x006F) {
    return in.skip(4);
  }
  if ((op >= 0x0070 && op <= 0x0077) || (op >= 0x0080 && op <= 0x0087)) {
    return skipSized16();
  }
  if ((op >= 0x0092 && op <= 0x0097) || (op >= 0x009C && op <= 0x009F) ||
      (op >= 0x00A2 && op <= 0x00AF)) {
    return skipCounted16();
  }
  if ((op >= 0x00D0 && op <= 0x00FE) || op >= 0x8100) {
    return skipCounted32();
  }
  if (op >= 0x0100 && op <= 0x7FFF) {
    return in.skip(static_cast<std::size_t>(op >> 8) * 2);
  }
  throwFormat("Corrupt PICT file: unknown opcode.");
}

void readPixelOpcode(ByteReader& in, std::uint16_t op, const DecodeSource& source,
                     ToolkitBitmap& out) {
  const bool direct = op == 0x009A || op == 0x009B;
  const bool region = op == 0x0091 || op == 0x0099 || op == 0x009B;
  const bool packedOp = op != 0x0090 && op != 0x0091;
  if (direct) {
    in.skip(4);  // base address, meaningless in a file
  }
  const std::uint16_t rowBytesField = in.u16be();
  const bool pixmap = (rowBytesField & 0x8000) != 0 || direct;
  const std::size_t rowBytes = rowBytesField & 0x3FFF;
  const auto top = static_cast<std::int16_t>(in.u16be());
  const auto left = static_cast<std::int16_t>(in.u16be());
  const auto bottom = static_cast<std::int16_t>(in.u16be());
  const auto right = static_cast<std::int16_t>(in.u16be());
  int packType = 0;
  int pixelSize = 1;
  int componentCount = 1;
  if (pixmap) {
    in.skip(2);  // version
    packType = in.u16be();
    in.skip(4 + 4 + 4 + 2);  // packed size, resolutions, pixel type
    pixelSize = in.u16be();
    componentCount = in.u16be();
    in.skip(2 + 4 + 4 + 4);  // component size, plane bytes, table handle, reserved
  }
  std::array<PaletteEntry, 256> palette{};
  if (!pixmap) {
    palette[0] = {255, 255, 255, 0};  // QuickDraw bitmaps: a set bit is black
    palette[1] = {0, 0, 0, 0};
  } else if (!direct) {
    in.skip(4);  // seed
    const bool byPosition = (in.u16be() & 0x8000) != 0;
    const std::size_t count = static_cast<std::size_t>(in.u16be()) + 1;
    if (count > 256) {
      throwFormat("Corrupt PICT file: colour table too large.");
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint16_t value = in.u16be();
      const std::uint8_t r = static_cast<std::uint8_t>(in.u16be() >> 8);
      const std::uint8_t g = static_cast<std::uint8_t>(in.u16be() >> 8);
      const std::uint8_t b = static_cast<std::uint8_t>(in.u16be() >> 8);
      palette[byPosition ? i : (value & 0xFF)] = {b, g, r, 0};
    }
  }
  in.skip(8 + 8 + 2);  // source and destination rectangles, transfer mode
  if (region) {
    const std::uint16_t size = in.u16be();
    if (size < 2) {
      throwFormat("Corrupt PICT file: bad mask region.");
    }
    in.skip(size - 2u);
  }

  if (bottom <= top || right <= left) {
    throwFormat("Corrupt PICT file: bad picture size.");
  }
  const auto width = static_cast<std::size_t>(right - left);
  const auto height = static_cast<std::size_t>(bottom - top);
  const bool indexed = pixelSize == 1 || pixelSize == 2 || pixelSize == 4 || pixelSize == 8;
  if (!(indexed && !direct) && !(direct && (pixelSize == 16 || pixelSize == 32))) {
    throwFormat("Unsupported PICT pixel format.");
  }
  if (direct && pixelSize == 32 && componentCount != 3 && componentCount != 4) {
    throwFormat("Unsupported PICT pixel format.");
  }
  if (packType == 0) {
    packType = pixelSize == 32 ? 4 : pixelSize == 16 ? 3 : 0;
  }
  if (direct && rowBytes < 8 && packType != 2) {
    packType = 1;  // short rows are never packed
  }
  // Bytes one unpacked row holds: component planes for packing by component, three bytes a pixel
  // with the pad byte dropped, else the stored row.
  const std::size_t rowSize = pixelSize == 32 && packType == 4   ? width * componentCount
                              : pixelSize == 32 && packType == 2 ? width * 3
                                                                 : rowBytes;
  const std::size_t needed = pixelSize != 32 ? (width * static_cast<std::size_t>(pixelSize) + 7) / 8
                             : packType == 4 ? width * componentCount
                             : packType == 2 ? width * 3
                                             : width * 4;
  if (rowSize < needed) {
    throwFormat("Corrupt PICT file: rows too short for the width.");
  }
  checkPictureSize(source, width, height);
  // A packed row takes at least a count byte: a file too short for its rows is refused first.
  if (height > in.remaining()) {
    in.truncated();
  }

  const int outBits = direct ? 24 : pixelSize == 1 ? 1 : 8;
  createBitmap(out, static_cast<int>(width), static_cast<int>(height), outBits, false, {});
  if (outBits <= 8) {
    setPalette(out, palette);
  }
  std::vector<std::uint8_t> row(rowSize);
  const bool unpacked = !packedOp || rowBytes < 8 || packType == 1 || packType == 2;
  for (std::size_t y = 0; y < height; ++y) {
    if (unpacked) {
      const auto raw = in.take(rowSize);
      std::copy(raw.begin(), raw.end(), row.begin());
    } else {
      const std::size_t count = rowBytes > 250 ? in.u16be() : in.u8();
      std::fill(row.begin(), row.end(), 0);
      unpackBits(in.take(count), row, pixelSize == 16 ? 2 : 1, "PICT");
    }
    std::uint8_t* o = out.row(static_cast<int>(y));
    if (outBits == 1) {
      std::copy_n(row.begin(), out.rowBytes(), o);
    } else if (outBits == 8) {
      const int per = 8 / pixelSize;
      const unsigned mask = (1u << pixelSize) - 1;
      for (std::size_t x = 0; x < width; ++x) {
        const int shift = 8 - pixelSize * (1 + static_cast<int>(x % per));
        o[x] = static_cast<std::uint8_t>(row[x / per] >> shift & mask);
      }
    } else if (pixelSize == 16) {
      for (std::size_t x = 0; x < width; ++x) {
        const unsigned v = static_cast<unsigned>(row[2 * x] << 8 | row[2 * x + 1]);
        auto widen = [](unsigned five) { return static_cast<std::uint8_t>(five << 3 | five >> 2); };
        o[3 * x] = widen(v & 31);
        o[3 * x + 1] = widen(v >> 5 & 31);
        o[3 * x + 2] = widen(v >> 10 & 31);
      }
    } else if (packType == 4) {
      // Planes of red, green and blue, after an alpha plane when there are four.
      const std::size_t first = componentCount == 4 ? width : 0;
      for (std::size_t x = 0; x < width; ++x) {
        o[3 * x + 2] = row[first + x];
        o[3 * x + 1] = row[first + width + x];
        o[3 * x] = row[first + 2 * width + x];
      }
    } else {
      // Whole pixels: pad (or alpha), red, green, blue; or red, green, blue without the pad.
      const std::size_t step = packType == 2 ? 3 : 4;
      const std::size_t skip = packType == 2 ? 0 : 1;
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* p = row.data() + x * step + skip;
        o[3 * x + 2] = p[0];
        o[3 * x + 1] = p[1];
        o[3 * x] = p[2];
      }
    }
  }
}

}  // namespace

bool looksLikePict(std::span<const std::uint8_t> bytes) {
  return versionTwoAt(bytes, kHeaderBytes) || versionTwoAt(bytes, 0) ||
         versionOneAt(bytes, kHeaderBytes);
}

void decodePict(const DecodeSource& source, ToolkitBitmap& out) {
  const auto bytes = source.bytes;
  std::size_t base = 0;
  if (versionTwoAt(bytes, kHeaderBytes)) {
    base = kHeaderBytes;
  } else if (!versionTwoAt(bytes, 0)) {
    throwFormat("PICT version 1 pictures are not supported.");
  }
  ByteReader in(bytes, "PICT");
  in.seek(base + 10 + 4);  // past size, frame and the version opcode
  for (;;) {
    // Version 2 opcodes start on even offsets; each one takes at least its two bytes, so the loop
    // ends with the data.
    if ((in.position() - base) % 2 != 0) {
      in.skip(1);
    }
    const std::uint16_t op = in.u16be();
    if (op == 0x00FF) {
      throwFormat("PICT file holds no pixel map; drawn pictures are not supported.");
    }
    if (op == 0x0090 || op == 0x0091 || op == 0x0098 || op == 0x0099 || op == 0x009A ||
        op == 0x009B) {
      readPixelOpcode(in, op, source, out);
      return;
    }
    skipOpcode(in, op);
  }
}

}  // namespace decoders
