// Photo records: the data of one Tbmp resource, a Palm OS bitmap (version 2, 8 bits per pixel,
// no colour table of its own, pixels index the Palm OS 8-bit system palette). Layout, 16-bit
// fields big-endian:
//   0  width            2   n (160 or 78)
//   2  height           2   n
//   4  rowBytes         2   n (one byte per pixel, rows without gaps)
//   6  flags            2   0
//   8  pixelSize        1   8
//   9  version          1   2
//  10  nextDepthOffset  2   0
//  12  transparentIndex 1   0
//  13  compressionType  1   0
//  14  reserved         2   0
//  16  pixels           n × n, rows top to bottom, then zeros up to a multiple of 4 bytes
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/photo_side.h"
#include "photodb/resource_db.h"

inline constexpr std::uint32_t kPhotoRecordType = fourCharCode("Tbmp");  // 0x54626D70
inline constexpr std::uint32_t kBitmapHeaderSize = 16;
inline constexpr std::uint32_t kPhotoThumbnailSide = 78;
inline constexpr std::uint8_t kPhotoPixelSize = 8;
inline constexpr std::uint8_t kPhotoBitmapVersion = 2;
// Flag 1 of the in-memory flags group: the bitmap carries a colour table (0x4000 in the file).
inline constexpr int kBitmapFlagColorTable = 1;

// A record's length: header and side × side pixels, brought up to a multiple of 4.
constexpr std::uint32_t photoRecordLength(std::uint32_t side) {
  return (kBitmapHeaderSize + side * side + 3) & ~std::uint32_t{3};
}
inline constexpr std::uint32_t kPhotoPictureRecordLength = photoRecordLength(kPhotoSide);
inline constexpr std::uint32_t kPhotoThumbnailRecordLength = photoRecordLength(kPhotoThumbnailSide);
static_assert(kPhotoPictureRecordLength == 25616 && kPhotoThumbnailRecordLength == 6100);

// The first 16 bytes of a record, same fields, order and widths; numbers in host order.
struct BitmapHeader {
  std::uint16_t width;
  std::uint16_t height;
  std::uint16_t rowBytes;
  // Single-bit flags: flags 0..7 are bits 0..7 of flags[0], flags 8..15 bits 0..7 of flags[1].
  // In the file flag k is bit 15 - k of the big-endian word.
  std::uint8_t flags[2];
  std::uint8_t pixelSize;
  std::uint8_t version;
  std::uint16_t nextDepthOffset;
  std::uint8_t transparentIndex;
  std::uint8_t compressionType;
  std::uint16_t reserved;
};
static_assert(sizeof(BitmapHeader) == kBitmapHeaderSize);
static_assert(offsetof(BitmapHeader, flags) == 6 && offsetof(BitmapHeader, reserved) == 14);

constexpr bool bitmapFlag(const BitmapHeader& header, int flag) {
  return ((header.flags[flag / 8] >> (flag % 8)) & 1) != 0;
}
constexpr void setBitmapFlag(BitmapHeader& header, int flag) {
  header.flags[flag / 8] = static_cast<std::uint8_t>(header.flags[flag / 8] | (1u << (flag % 8)));
}

// The in-memory header of a photo record of side × side pixels (host order).
constexpr BitmapHeader photoBitmapHeader(std::uint16_t side) {
  BitmapHeader header{};
  header.width = side;
  header.height = side;
  header.rowBytes = side;
  header.pixelSize = kPhotoPixelSize;
  header.version = kPhotoBitmapVersion;
  return header;
}

// byte with its bit order reversed (bit 0 <-> bit 7, ...), from a 256-entry table.
std::uint8_t reverseBits(std::uint8_t byte);

// Converts the BitmapHeader at the start of record from host to file order, in place: the colour
// table's 16-bit count right after the header when flag 1 is set, then width, height, rowBytes,
// each flags byte through reverseBits, and nextDepthOffset. record must hold 16 bytes, 18 when
// flag 1 is set.
void bitmapHeaderToFileOrder(std::uint8_t* record);

// A new block (allocBlock) with the pixels in the record's pixel format: at 8 bits per pixel an
// unchanged copy of width × height bytes. Null when memory is short or width × height does not
// fit in 32 bits. The caller releases it with freeBlock.
std::uint8_t* packPixels(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height);

// --- Reading records ----------------------------------------------------------------------------

// The header at the start of a record of length bytes, from file order into host order (the
// inverse of bitmapHeaderToFileOrder without the colour table's count). False when the record is
// shorter than a header.
bool readBitmapHeader(const std::uint8_t* record, std::uint32_t length, BitmapHeader& header);

// Whether a record of length bytes with this header holds pixels this program can show: 8 bits
// per pixel, uncompressed, sides above 0, rows at least width bytes apart and all of them within
// the record. The pixels then start at kBitmapHeaderSize, rowBytes apart.
bool isReadableBitmap(const BitmapHeader& header, std::uint32_t length);

// Record ids. A photo's thumbnail has id photoId, its picture photoId + 2000.
inline constexpr std::uint32_t kPictureIdOffset = 2000;
constexpr std::uint32_t thumbnailRecordId(std::uint32_t photoId) {
  return photoId;
}
constexpr std::uint32_t pictureRecordId(std::uint32_t photoId) {
  return photoId + kPictureIdOffset;
}
// When opening a database: ids of 4000 and above are taken as pictures of photo id - 2000.
constexpr bool isPictureRecordId(std::uint32_t id) {
  return id > 3999;
}
constexpr std::uint32_t photoIdForPictureRecord(std::uint32_t id) {
  return id - kPictureIdOffset;
}