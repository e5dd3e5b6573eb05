// The sizes a HEIF file states inside, read before libheif decodes anything. libheif 1.15 bounds
// only the sides of each item's declared size ('ispe'); it then allocates a grid or an overlay at
// the output size the item's own data states, and the codec decodes a coded picture at the size
// its sequence header states, whatever 'ispe' said. A file of a few hundred bytes can so make it
// allocate gigabytes. Every one of those sizes is held to the pixel budget here.

#include <algorithm>
#include <map>
#include <vector>

#include "decoders.h"

namespace decoders {
namespace {

constexpr std::uint32_t fourCc(const char (&code)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[3]));
}

[[noreturn]] void corrupt(const char* what) {
  throwFormat(std::string("Corrupt HEIF file: ") + what + ".");
}

struct Box {
  std::uint32_t type = 0;
  std::span<const std::uint8_t> body;
};

// The boxes laid end to end in bytes. A box reaching past its parent is corrupt, except at the
// top level, where a last box cut short is taken as far as it goes (libheif decides about it).
std::vector<Box> boxesIn(std::span<const std::uint8_t> bytes, bool topLevel) {
  std::vector<Box> boxes;
  ByteReader in(bytes, "HEIF");
  while (in.remaining() >= 8) {
    const std::size_t start = in.position();
    std::uint64_t size = in.u32be();
    const std::uint32_t type = in.u32be();
    if (size == 1) {
      size = static_cast<std::uint64_t>(in.u32be()) << 32;
      size |= in.u32be();
    } else if (size == 0) {
      size = bytes.size() - start;
    }
    const std::size_t header = in.position() - start;
    if (size < header) {
      corrupt("box smaller than its header");
    }
    if (size > bytes.size() - start) {
      if (!topLevel) {
        corrupt("box larger than its container");
      }
      size = bytes.size() - start;
    }
    boxes.push_back({type, bytes.subspan(in.position(), static_cast<std::size_t>(size) - header)});
    in.seek(start + static_cast<std::size_t>(size));
  }
  return boxes;
}

const Box* findBox(const std::vector<Box>& boxes, std::uint32_t type) {
  const auto found =
      std::find_if(boxes.begin(), boxes.end(), [type](const Box& b) { return b.type == type; });
  return found != boxes.end() ? &*found : nullptr;
}

std::uint64_t readSized(ByteReader& in, unsigned bytes) {
  switch (bytes) {
    case 0:
      return 0;
    case 4:
      return in.u32be();
    case 8: {
      const std::uint64_t high = in.u32be();
      return high << 32 | in.u32be();
    }
    default:
      corrupt("bad field size in 'iloc'");
  }
}

// Most-significant-bit-first reading of a bit string; running off the end is corruption.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint32_t bits(unsigned count) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i) {
      if (pos_ >= bytes_.size() * 8) {
        corrupt("parameter set cut short");
      }
      const unsigned bit = bytes_[pos_ / 8] >> (7 - pos_ % 8) & 1u;
      value = value << 1 | bit;
      ++pos_;
    }
    return value;
  }
  void skip(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      bits(1);
    }
  }
  // Exp-Golomb, as HEVC codes its sizes.
  std::uint64_t unsignedGolomb() {
    unsigned zeros = 0;
    while (bits(1) == 0) {
      if (++zeros > 32) {
        corrupt("parameter out of range");
      }
    }
    return (std::uint64_t{1} << zeros) - 1 + (zeros == 0 ? 0 : readWide(zeros));
  }
  // AV1's uvlc: the same code, all ones past 32 leading zeros.
  void skipUvlc() {
    unsigned zeros = 0;
    while (bits(1) == 0) {
      ++zeros;
    }
    if (zeros < 32) {
      skip(zeros);
    }
  }

 private:
  std::uint64_t readWide(unsigned count) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < count; ++i) {
      value = value << 1 | bits(1);
    }
    return value;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// An HEVC sequence parameter set NAL unit (with its two-byte header): the coded picture size.
void checkHevcSps(std::span<const std::uint8_t> nal, std::uint64_t maxPixels) {
  // The payload without emulation prevention bytes (00 00 03).
  std::vector<std::uint8_t> rbsp;
  rbsp.reserve(nal.size());
  int zeros = 0;
  for (std::size_t i = 2; i < nal.size(); ++i) {
    if (zeros >= 2 && nal[i] == 3) {
      zeros = 0;
      continue;
    }
    zeros = nal[i] == 0 ? zeros + 1 : 0;
    rbsp.push_back(nal[i]);
  }
  BitReader in(rbsp);
  in.skip(4);  // video parameter set id
  const unsigned subLayers = in.bits(3);
  in.skip(1);
  // profile_tier_level: the general profile and level, then what each sub-layer adds.
  in.skip(88 + 8);
  std::vector<bool> profilePresent(subLayers);
  std::vector<bool> levelPresent(subLayers);
  for (unsigned i = 0; i < subLayers; ++i) {
    profilePresent[i] = in.bits(1) != 0;
    levelPresent[i] = in.bits(1) != 0;
  }
  if (subLayers > 0) {
    in.skip(2 * (8 - subLayers));
  }
  for (unsigned i = 0; i < subLayers; ++i) {
    in.skip((profilePresent[i] ? 88 : 0) + (levelPresent[i] ? 8 : 0));
  }
  in.unsignedGolomb();  // sequence parameter set id
  if (in.unsignedGolomb() == 3) {
    in.skip(1);  // separate colour planes
  }
  const std::uint64_t width = in.unsignedGolomb();
  const std::uint64_t height = in.unsignedGolomb();
  checkDimensions(width, height, maxPixels);
}

constexpr int kHevcSpsType = 33;

// The NAL units of an HEVC configuration ('hvcC'), and the length field size its samples use.
unsigned checkHevcConfig(std::span<const std::uint8_t> body, std::uint64_t maxPixels) {
  ByteReader in(body, "HEIF");
  in.skip(21);
  const unsigned lengthSize = (in.u8() & 3u) + 1;
  const unsigned arrays = in.u8();
  for (unsigned a = 0; a < arrays; ++a) {
    const int type = in.u8() & 0x3F;
    const unsigned count = in.u16be();
    for (unsigned n = 0; n < count; ++n) {
      const auto nal = in.take(in.u16be());
      if (type == kHevcSpsType) {
        checkHevcSps(nal, maxPixels);
      }
    }
  }
  return lengthSize;
}

// Parameter sets may also travel in the coded data itself, length-prefixed.
void checkHevcSamples(std::span<const std::uint8_t> data, unsigned lengthSize,
                      std::uint64_t maxPixels) {
  ByteReader in(data, "HEIF");
  while (in.remaining() >= lengthSize) {
    std::size_t length = 0;
    for (unsigned i = 0; i < lengthSize; ++i) {
      length = length << 8 | in.u8();
    }
    const auto nal = in.take(std::min(length, in.remaining()));
    if (nal.size() >= 2 && (nal[0] >> 1 & 0x3F) == kHevcSpsType) {
      checkHevcSps(nal, maxPixels);
    }
  }
}

// An AV1 sequence header OBU payload: the largest frame size it allows.
void checkAv1SequenceHeader(std::span<const std::uint8_t> payload, std::uint64_t maxPixels) {
  BitReader in(payload);
  in.skip(3 + 1);  // profile, still picture
  if (in.bits(1) != 0) {
    in.skip(5);  // reduced header: one level
  } else {
    bool decoderModel = false;
    unsigned bufferDelayBits = 0;
    if (in.bits(1) != 0) {  // timing info
      in.skip(32 + 32);
      if (in.bits(1) != 0) {
        in.skipUvlc();
      }
      decoderModel = in.bits(1) != 0;
      if (decoderModel) {
        bufferDelayBits = in.bits(5) + 1;
        in.skip(32 + 5 + 5);
      }
    }
    const bool displayDelay = in.bits(1) != 0;
    const unsigned points = in.bits(5) + 1;
    for (unsigned i = 0; i < points; ++i) {
      in.skip(12);
      if (in.bits(5) > 7) {
        in.skip(1);
      }
      if (decoderModel && in.bits(1) != 0) {
        in.skip(2 * bufferDelayBits + 1);
      }
      if (displayDelay && in.bits(1) != 0) {
        in.skip(4);
      }
    }
  }
  const unsigned widthBits = in.bits(4) + 1;
  const unsigned heightBits = in.bits(4) + 1;
  const std::uint64_t width = std::uint64_t{in.bits(widthBits)} + 1;
  const std::uint64_t height = std::uint64_t{in.bits(heightBits)} + 1;
  checkDimensions(width, height, maxPixels);
}

std::uint64_t leb128(ByteReader& in) {
  std::uint64_t value = 0;
  for (unsigned i = 0; i < 8; ++i) {
    const std::uint8_t byte = in.u8();
    value |= std::uint64_t{byte & 0x7Fu} << (7 * i);
    if ((byte & 0x80) == 0) {
      return value;
    }
  }
  corrupt("bad OBU size");
}

// Every sequence header among the OBUs (from the 'av1C' configuration or the coded data).
void checkAv1Obus(std::span<const std::uint8_t> obus, std::uint64_t maxPixels) {
  constexpr unsigned kSequenceHeader = 1;
  ByteReader in(obus, "HEIF");
  while (!in.atEnd()) {
    const std::uint8_t header = in.u8();
    if ((header & 0x04) != 0) {
      in.skip(1);  // extension
    }
    const std::size_t size =
        (header & 0x02) != 0
            ? static_cast<std::size_t>(std::min<std::uint64_t>(leb128(in), in.remaining()))
            : in.remaining();
    const auto payload = in.take(size);
    if ((header >> 3 & 0x0F) == kSequenceHeader) {
      checkAv1SequenceHeader(payload, maxPixels);
    }
  }
}

struct Extent {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};
struct Location {
  unsigned method = 0;  // 0: file offsets, 1: offsets into 'idat'
  std::uint64_t base = 0;
  std::vector<Extent> extents;
};

std::map<std::uint32_t, Location> readLocations(std::span<const std::uint8_t> body) {
  std::map<std::uint32_t, Location> locations;
  ByteReader in(body, "HEIF");
  const unsigned version = in.u8();
  in.skip(3);
  const unsigned sizes = in.u16be();
  const unsigned offsetSize = sizes >> 12;
  const unsigned lengthSize = sizes >> 8 & 15u;
  const unsigned baseSize = sizes >> 4 & 15u;
  const unsigned indexSize = version >= 1 ? sizes & 15u : 0;
  const std::uint32_t count = version < 2 ? in.u16be() : in.u32be();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t id = version < 2 ? in.u16be() : in.u32be();
    Location location;
    if (version >= 1) {
      location.method = in.u16be() & 15u;
    }
    in.skip(2);  // data reference
    location.base = readSized(in, baseSize);
    const unsigned extents = in.u16be();
    for (unsigned e = 0; e < extents; ++e) {
      readSized(in, indexSize);
      Extent extent;
      extent.offset = readSized(in, offsetSize);
      extent.length = readSized(in, lengthSize);
      location.extents.push_back(extent);
    }
    locations[id] = std::move(location);
  }
  return locations;
}

// An item's bytes, joined from its extents; an extent outside the file is corrupt. A length of 0
// runs to the end of the data. budget is what all items together may still take: items of a sound
// file do not share their data, so that one large extent named by thousands of items cannot make
// the walk read it thousands of times.
std::vector<std::uint8_t> itemData(const Location& location, std::span<const std::uint8_t> file,
                                   std::span<const std::uint8_t> idat, std::uint64_t& budget) {
  const std::span<const std::uint8_t> from = location.method == 1 ? idat : file;
  if (location.method > 1) {
    return {};  // data built from other items: its parts are items of their own
  }
  std::vector<std::uint8_t> data;
  for (const Extent& extent : location.extents) {
    const std::uint64_t start = location.base + extent.offset;
    if (start < location.base || start > from.size()) {
      corrupt("item data outside the file");
    }
    const std::uint64_t length = extent.length == 0 ? from.size() - start : extent.length;
    if (length > from.size() - start) {
      corrupt("item data outside the file");
    }
    if (length > budget) {
      corrupt("items share too much data");
    }
    budget -= length;
    const auto part =
        from.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    data.insert(data.end(), part.begin(), part.end());
  }
  return data;
}

// The output size a grid or an overlay states in its data.
void checkDerivedOutput(std::uint32_t type, std::span<const std::uint8_t> data,
                        std::uint64_t maxPixels) {
  ByteReader in(data, "HEIF");
  in.skip(1);  // version
  const bool wide = (in.u8() & 1u) != 0;
  if (type == fourCc("grid")) {
    in.skip(2);  // rows and columns
  } else {
    in.skip(8);  // canvas fill colour
  }
  const std::uint64_t width = wide ? in.u32be() : in.u16be();
  const std::uint64_t height = wide ? in.u32be() : in.u16be();
  checkDimensions(width, height, maxPixels);
}

// For each item that derives its picture from others ('dimg' references: a grid's tiles, an
// overlay's layers), the items it is made from, as often as they are named.
std::map<std::uint32_t, std::vector<std::uint32_t>> derivedFrom(
    std::span<const std::uint8_t> iref) {
  std::map<std::uint32_t, std::vector<std::uint32_t>> parts;
  ByteReader header(iref, "HEIF");
  const unsigned version = header.u8();
  header.skip(3);
  for (const Box& reference : boxesIn(iref.subspan(header.position()), false)) {
    if (reference.type != fourCc("dimg")) {
      continue;
    }
    ByteReader in(reference.body, "HEIF");
    auto id = [&]() -> std::uint32_t { return version == 0 ? in.u16be() : in.u32be(); };
    const std::uint32_t from = id();
    const unsigned count = in.u16be();
    std::vector<std::uint32_t>& to = parts[from];
    for (unsigned i = 0; i < count; ++i) {
      to.push_back(id());
    }
  }
  return parts;
}

}  // namespace

void checkHeifInnerSizes(std::span<const std::uint8_t> file, std::uint64_t maxPixels) {
  // A coded picture may be larger than the picture it makes: padded to whole coding blocks
  // (AV1's largest is 128 x 128), or a grid tile reaching past the grid's edge. Neither doubles
  // it. libheif holds one coded picture at a time beside the output.
  const std::uint64_t codedPixels = 2 * maxPixels + 128 * 128;
  const std::vector<Box> top = boxesIn(file, true);
  const Box* meta = findBox(top, fourCc("meta"));
  if (meta == nullptr || meta->body.size() < 4) {
    return;  // nothing libheif could decode either
  }
  const std::vector<Box> metaBoxes = boxesIn(meta->body.subspan(4), false);

  std::map<std::uint32_t, std::uint32_t> typeOf;
  if (const Box* iinf = findBox(metaBoxes, fourCc("iinf"))) {
    ByteReader in(iinf->body, "HEIF");
    const unsigned version = in.u8();
    in.skip(3 + (version == 0 ? 2 : 4));
    for (const Box& infe : boxesIn(iinf->body.subspan(in.position()), false)) {
      ByteReader entry(infe.body, "HEIF");
      const unsigned entryVersion = entry.u8();
      entry.skip(3);
      if (infe.type != fourCc("infe") || entryVersion < 2) {
        continue;
      }
      const std::uint32_t id = entryVersion == 2 ? entry.u16be() : entry.u32be();
      entry.skip(2);
      typeOf[id] = entry.u32be();
    }
  }

  std::map<std::uint32_t, Location> locations;
  if (const Box* iloc = findBox(metaBoxes, fourCc("iloc"))) {
    locations = readLocations(iloc->body);
  }
  const Box* idatBox = findBox(metaBoxes, fourCc("idat"));
  const std::span<const std::uint8_t> idat =
      idatBox != nullptr ? idatBox->body : std::span<const std::uint8_t>();

  // Properties, and the HEVC length field size of each item that has a configuration. An item's
  // declared size ('ispe') may be a tile's, so it is held to the coded budget.
  std::map<std::uint32_t, unsigned> hevcLengthSize;
  std::map<std::uint32_t, std::uint64_t> declaredPixels;  // by item, from its 'ispe'
  if (const Box* iprp = findBox(metaBoxes, fourCc("iprp"))) {
    const std::vector<Box> iprpBoxes = boxesIn(iprp->body, false);
    const Box* ipco = findBox(iprpBoxes, fourCc("ipco"));
    const std::vector<Box> properties =
        ipco != nullptr ? boxesIn(ipco->body, false) : std::vector<Box>();
    // Every property is checked, whichever item it belongs to.
    std::vector<unsigned> lengthSizes(properties.size(), 0);
    std::vector<std::uint64_t> ispePixels(properties.size(), 0);
    for (std::size_t i = 0; i < properties.size(); ++i) {
      const Box& property = properties[i];
      if (property.type == fourCc("ispe")) {
        ByteReader in(property.body, "HEIF");
        in.skip(4);
        const std::uint64_t width = in.u32be();
        const std::uint64_t height = in.u32be();
        checkDimensions(width, height, codedPixels);
        ispePixels[i] = width * height;
      } else if (property.type == fourCc("hvcC")) {
        lengthSizes[i] = checkHevcConfig(property.body, codedPixels);
      } else if (property.type == fourCc("av1C") && property.body.size() > 4) {
        checkAv1Obus(property.body.subspan(4), codedPixels);
      }
    }
    for (const Box& ipma : iprpBoxes) {
      if (ipma.type != fourCc("ipma")) {
        continue;
      }
      ByteReader in(ipma.body, "HEIF");
      const unsigned version = in.u8();
      in.skip(2);
      const bool wideIndex = (in.u8() & 1u) != 0;
      const std::uint32_t entries = in.u32be();
      for (std::uint32_t e = 0; e < entries; ++e) {
        const std::uint32_t id = version < 1 ? in.u16be() : in.u32be();
        const unsigned count = in.u8();
        for (unsigned a = 0; a < count; ++a) {
          const unsigned index = wideIndex ? in.u16be() & 0x7FFFu : in.u8() & 0x7Fu;
          if (index >= 1 && index <= lengthSizes.size() && lengthSizes[index - 1] != 0) {
            hevcLengthSize[id] = lengthSizes[index - 1];
          }
          if (index >= 1 && index <= ispePixels.size() && ispePixels[index - 1] != 0) {
            declaredPixels[id] = ispePixels[index - 1];
          }
        }
      }
    }
  }

  // Each part of a derived picture is decoded on its own, once for every time it is named: a grid
  // of 256 × 256 references to one small item that declares a large picture would take hours. The
  // parts of a sound grid cover its output once, with at most a part's overhang on two sides.
  if (const Box* iref = findBox(metaBoxes, fourCc("iref"))) {
    for (const auto& [item, parts] : derivedFrom(iref->body)) {
      std::uint64_t work = 0;
      for (const std::uint32_t part : parts) {
        const auto declared = declaredPixels.find(part);
        work += declared != declaredPixels.end() ? declared->second : 0;
        if (work > codedPixels) {
          throwFormat("Picture too complex to decode.");
        }
      }
    }
  }

  std::uint64_t dataBudget = 2 * std::uint64_t{file.size()} + (std::uint64_t{1} << 20);
  for (const auto& [id, type] : typeOf) {
    const auto location = locations.find(id);
    if (location == locations.end()) {
      continue;
    }
    if (type == fourCc("grid") || type == fourCc("iovl")) {
      checkDerivedOutput(type, itemData(location->second, file, idat, dataBudget), maxPixels);
    } else if (type == fourCc("hvc1") && hevcLengthSize.count(id) != 0) {
      checkHevcSamples(itemData(location->second, file, idat, dataBudget), hevcLengthSize[id],
                       codedPixels);
    } else if (type == fourCc("av01")) {
      checkAv1Obus(itemData(location->second, file, idat, dataBudget), codedPixels);
    }
  }
}

}  // namespace decoders
