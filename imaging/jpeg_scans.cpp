// A walk over a JPEG file's markers before libjpeg sees it. libjpeg allocates a progressive
// picture's coefficients whole, and zeroes them, before it reads the first scan; and it visits
// every block of a scan's components once per scan, whatever the scan holds. Both costs follow
// from the frame and scan headers alone, so a file whose scans could not hold its picture, or whose
// scans would take minutes, is refused here for the price of one pass over its bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "decoders.h"

namespace decoders {
namespace {

// Block visits one decode may make: a scan costs one visit per 8 × 8 block of each component it
// covers. That is twice what libjpeg's own progressive script needs for the largest colour picture
// we accept, and hundreds of scans over a phone photo. At the pace of libjpeg's slowest scans
// (refinements), measured on a busy machine at about 90 ns a visit, it stays near 12 seconds.
constexpr std::uint64_t kMaxBlockVisits = std::uint64_t{1} << 27;

// Beyond this a file is refused whatever its size: a small picture with thousands of scans is
// no photo, and each scan has a cost of its own.
constexpr std::uint32_t kMaxScans = 1000;

struct Component {
  std::uint8_t id = 0;
  std::uint64_t blocks = 0;  // 8 × 8 blocks the component covers in a scan of it alone
};

struct Frame {
  bool seen = false;
  bool huffmanDct = false;  // a Huffman-coded DCT frame: every code is at least one bit long
  std::vector<Component> components;

  std::uint64_t blocksOf(std::uint8_t id) const {
    for (const Component& component : components) {
      if (component.id == id) {
        return component.blocks;
      }
    }
    return 0;
  }
};

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) {
  return (a + b - 1) / b;
}

bool isFrameMarker(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// SOF0 (baseline), SOF1 (extended) and SOF2 (progressive) are Huffman-coded DCT; the others are
// lossless, arithmetic-coded or hierarchical.
Frame readFrame(std::uint8_t marker, ByteReader& in) {
  Frame frame;
  frame.seen = true;
  frame.huffmanDct = marker <= 0xC2;
  in.skip(1);  // sample precision
  const std::uint64_t height = in.u16be();
  const std::uint64_t width = in.u16be();
  const std::size_t count = in.u8();
  if (count == 0 || width == 0 || height == 0) {
    // libjpeg refuses such a frame itself (or, for a height given later, does not take it).
    frame.seen = false;
    return frame;
  }
  std::vector<std::uint8_t> sampling(count);
  int maxH = 1;
  int maxV = 1;
  frame.components.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    frame.components[i].id = in.u8();
    sampling[i] = in.u8();
    in.skip(1);  // quantization table
    maxH = std::max(maxH, sampling[i] >> 4);
    maxV = std::max(maxV, sampling[i] & 15);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t h = static_cast<std::uint64_t>(sampling[i] >> 4);
    const std::uint64_t v = static_cast<std::uint64_t>(sampling[i] & 15);
    const std::uint64_t columns = ceilDiv(ceilDiv(width * h, static_cast<std::uint64_t>(maxH)), 8);
    const std::uint64_t rows = ceilDiv(ceilDiv(height * v, static_cast<std::uint64_t>(maxV)), 8);
    frame.components[i].blocks = columns * rows;
  }
  return frame;
}

// Where the entropy-coded data that starts at `from` ends: at the first marker that is not a
// restart marker (a 0xFF followed by 0x00 is a stuffed data byte, further 0xFFs are fill).
std::size_t entropyDataEnd(std::span<const std::uint8_t> bytes, std::size_t from) {
  std::size_t at = from;
  while (at + 1 < bytes.size()) {
    if (bytes[at] != 0xFF) {
      // A camera's scan runs to megabytes between its 0xFF bytes: memchr finds the next at once.
      const void* found = std::memchr(bytes.data() + at, 0xFF, bytes.size() - 1 - at);
      if (found == nullptr) {
        break;
      }
      at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes.data());
      continue;
    }
    const std::uint8_t next = bytes[at + 1];
    if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
      at += 2;
    } else if (next == 0xFF) {
      ++at;
    } else {
      return at;
    }
  }
  return bytes.size();
}

[[noreturn]] void tooComplex() {
  throwFormat("Picture too complex to decode.");
}

}  // namespace

void checkJpegScans(std::span<const std::uint8_t> file) {
  std::uint64_t visits = 0;
  checkJpegScans(file, visits);
}

void checkJpegScans(std::span<const std::uint8_t> file, std::uint64_t& visits) {
  ByteReader in(file, "JPEG");
  in.skip(2);  // start of image
  Frame frame;
  std::uint32_t scans = 0;
  while (!in.atEnd()) {
    // Bytes between markers are skipped, as libjpeg skips them (with a warning).
    if (in.u8() != 0xFF) {
      continue;
    }
    std::uint8_t marker = in.u8();
    while (marker == 0xFF) {
      marker = in.u8();
    }
    if (marker == 0xD9 || marker == 0xD8) {
      return;  // the end of the picture, or a second start libjpeg refuses itself
    }
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      continue;  // markers without a length
    }
    const std::size_t start = in.position();
    const std::uint16_t length = in.u16be();
    if (length < 2) {
      return;  // libjpeg refuses the segment
    }
    ByteReader segment(in.take(length - 2u), "JPEG");
    if (isFrameMarker(marker)) {
      if (frame.seen) {
        return;  // a second frame: libjpeg refuses the file
      }
      frame = readFrame(marker, segment);
      continue;
    }
    if (marker != 0xDA) {
      continue;
    }
    if (++scans > kMaxScans) {
      tooComplex();
    }
    const std::size_t count = segment.u8();
    std::uint64_t blocks = 0;
    for (std::size_t i = 0; i < count; ++i) {
      blocks += frame.blocksOf(segment.u8());
      segment.skip(1);  // entropy tables
    }
    const std::uint8_t spectralStart = segment.u8();
    segment.skip(1);  // spectral end
    const std::uint8_t approximationHigh = segment.u8() >> 4;
    visits += blocks;
    if (visits > kMaxBlockVisits) {
      tooComplex();
    }
    const std::size_t dataEnd = entropyDataEnd(file, start + length);
    // A scan that codes the DC coefficients for the first time gives each block a Huffman code of
    // at least one bit. Data shorter than that means the file was cut (or stops at a marker)
    // before its picture ends, and libjpeg would show the rest grey.
    if (frame.huffmanDct && spectralStart == 0 && approximationHigh == 0 &&
        dataEnd - (start + length) < blocks / 8) {
      throwFormat("JPEG file is truncated.");
    }
    in.seek(dataEnd);
  }
}

}  // namespace decoders
