// Reading 1- and 8-bit BMP files row by row, as the save reads its intermediate pictures.
#include "photodb/bmp_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "support/native_file.h"

namespace {

// Offsets inside the headers as stored.
constexpr std::size_t kPixelOffsetField = 10;  // in the file header
constexpr std::size_t kHeaderSizeField = 0;    // the rest in the info header
constexpr std::size_t kWidthField = 4;
constexpr std::size_t kHeightField = 8;
constexpr std::size_t kPlanesField = 12;
constexpr std::size_t kBitsPerPixelField = 14;
constexpr std::size_t kCompressionField = 16;
constexpr std::size_t kColorsUsedField = 32;

// Starts at the last byte, the most significant: 36 04 00 00 (hex) gives 0x436, which is 1078.
std::uint32_t readLittle(const std::uint8_t* bytes, int n) {
  std::uint32_t value = 0;
  for (int i = n - 1; i >= 0; --i) {
    value = (value << 8) | bytes[i];
  }
  return value;
}

void writeLittle32(std::uint8_t* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// Signed, so a stored FF FF FF FF reads as -1 and acceptable refuses it.
std::int32_t width(const BmpReader& reader) {
  return static_cast<std::int32_t>(readLittle(reader.infoHeader + kWidthField, 4));
}
std::int32_t height(const BmpReader& reader) {
  return static_cast<std::int32_t>(readLittle(reader.infoHeader + kHeightField, 4));
}

bool isOpen(const BmpReader& reader) {
  return reader.descriptor >= 0 || reader.bytes != nullptr;
}

// Reads n bytes of a file in memory unless it ends first; true when all n arrived. As from a
// file on disk, the bytes there are before the end arrive all the same.
bool readFromMemory(BmpReader& reader, void* buffer, std::size_t n) {
  const std::size_t left = reader.position < reader.size ? reader.size - reader.position : 0;
  const std::size_t got = std::min(n, left);
  if (got != 0) {
    std::memcpy(buffer, reader.bytes + reader.position, got);
  }
  reader.position += got;
  return got == n;
}

// Reads n bytes unless the file ends or fails first; true when all n arrived.
bool readFull(BmpReader& reader, void* buffer, std::size_t n) {
  if (reader.bytes != nullptr) {
    return readFromMemory(reader, buffer, n);
  }
  const int descriptor = reader.descriptor;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  while (n > 0) {
    const std::int64_t got = readSome(descriptor, bytes, n);
    if (got <= 0) {
      return false;
    }
    bytes += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// Moves the place read next to offset from the start (SEEK_SET) or from where it is (SEEK_CUR).
bool moveTo(BmpReader& reader, std::int64_t offset, int whence) {
  if (reader.bytes == nullptr) {
    return seekTo(reader.descriptor, offset, whence);
  }
  const std::int64_t target =
      offset + (whence == SEEK_CUR ? static_cast<std::int64_t>(reader.position) : 0);
  // As on disk, a place beyond the end is allowed; reading there finds nothing.
  if (target < 0) {
    return false;
  }
  reader.position = static_cast<std::size_t>(target);
  return true;
}

bool acceptable(BmpReader& reader) {
  if (!readFull(reader, reader.fileHeader, kBmpFileHeaderSize) || reader.fileHeader[0] != 'B' ||
      reader.fileHeader[1] != 'M') {
    return false;
  }
  std::uint8_t* info = reader.infoHeader;
  if (!readFull(reader, info, kBmpInfoHeaderSize) ||
      readLittle(info + kHeaderSizeField, 4) != kBmpInfoHeaderSize ||
      readLittle(info + kPlanesField, 2) != 1 || readLittle(info + kCompressionField, 4) != 0) {
    return false;
  }
  if (readLittle(info + kBitsPerPixelField, 2) != 8) {
    return false;
  }
  // Sizes of 0 or below would divide by zero or wrap in bmpReadRows.
  if (width(reader) <= 0 || height(reader) <= 0) {
    return false;
  }
  const std::uint32_t pixelOffset = readLittle(reader.fileHeader + kPixelOffsetField, 4);
  std::uint32_t colorsUsed = readLittle(info + kColorsUsedField, 4);
  if (colorsUsed == 0) {
    if (pixelOffset < kBmpMinPixelOffsetFullTable) {
      return false;
    }
    colorsUsed = kBmpMaxColors;
    writeLittle32(info + kColorsUsedField, colorsUsed);
  }
  if (colorsUsed > kBmpMaxColors) {
    return false;
  }
  if (!readFull(reader, reader.colorTable, 4 * colorsUsed)) {
    return false;
  }
  if (!moveTo(reader, static_cast<std::int64_t>(pixelOffset), SEEK_SET)) {
    return false;
  }
  reader.rowsRead = 0;
  return true;
}

}  // namespace

// The reader must be default-made or already used here: bmpClose would take a stray descriptor of
// 0 or above for an open file.
int bmpOpen(BmpReader* reader, const char* path) {
  if (reader == nullptr) {
    return 0;
  }
  bmpClose(reader);  // a reader is reused only after its previous file is closed
  if (path == nullptr) {
    return 0;
  }
  reader->descriptor = openReadOnlyDescriptor(path);
  if (reader->descriptor < 0) {
    reader->descriptor = -1;
    return 0;
  }
  if (!acceptable(*reader)) {
    bmpClose(reader);
    return 0;
  }
  return 1;
}

int bmpOpenBytes(BmpReader* reader, const std::uint8_t* bytes, std::size_t size) {
  if (reader == nullptr) {
    return 0;
  }
  bmpClose(reader);
  if (bytes == nullptr) {
    return 0;
  }
  reader->bytes = bytes;
  reader->size = size;
  reader->position = 0;
  if (!acceptable(*reader)) {
    bmpClose(reader);
    return 0;
  }
  return 1;
}

int bmpGetSize(const BmpReader* reader, std::int32_t* widthOut, std::int32_t* heightOut) {
  if (reader == nullptr || !isOpen(*reader)) {
    return 0;
  }
  if (widthOut != nullptr) {
    *widthOut = width(*reader);
  }
  if (heightOut != nullptr) {
    *heightOut = height(*reader);
  }
  return 1;
}

std::uint32_t bmpReadRows(BmpReader* reader, std::uint32_t count, std::uint8_t* buffer) {
  if (reader == nullptr || !isOpen(*reader) || buffer == nullptr) {
    return 0;
  }
  // bmpOpen accepted only positive sizes, so both are safe as unsigned divisors.
  const auto rowWidth = static_cast<std::uint32_t>(width(*reader));
  const auto rows = static_cast<std::uint32_t>(height(*reader));
  if (reader->rowsRead >= rows) {
    return 0;
  }
  if (count > rows - reader->rowsRead) {
    count = rows - reader->rowsRead;
  }
  if (count > kBmpMaxReadBytes / rowWidth) {
    count = kBmpMaxReadBytes / rowWidth;  // count × rowWidth now fits in 32 bits
  }
  const std::uint32_t padding = (4 - rowWidth % 4) % 4;
  std::uint32_t done = 0;
  if (padding == 0) {
    if (count != 0 && readFull(*reader, buffer, std::size_t{count} * rowWidth)) {
      done = count;
    }
  } else {
    for (; done < count; ++done) {
      if (!readFull(*reader, buffer + std::size_t{done} * rowWidth, rowWidth) ||
          !moveTo(*reader, padding, SEEK_CUR)) {
        break;
      }
    }
  }
  reader->rowsRead += done;
  return done;
}

int bmpClose(BmpReader* reader) {
  if (reader != nullptr && reader->descriptor >= 0) {
    closeDescriptor(reader->descriptor);
    reader->descriptor = -1;
  }
  if (reader != nullptr) {
    reader->bytes = nullptr;
    reader->size = 0;
    reader->position = 0;
  }
  return 1;
}
