// A reader for uncompressed 8-bit indexed Windows BMP files with the 40-byte info header. Hands out
// the size and the pixel rows, one byte per pixel, in file order (bottom row first). It allocates
// nothing and reports nothing: every operation answers with a plain result.
//
// Calling order: bmpOpen, bmpGetSize, bmpReadRows as often as needed, bmpClose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

inline constexpr std::uint32_t kBmpFileHeaderSize = 14;
inline constexpr std::uint32_t kBmpInfoHeaderSize = 40;
inline constexpr std::uint32_t kBmpMaxColors = 256;
// With colours used 0 the rows must start at or after the full 256-entry colour table.
inline constexpr std::uint32_t kBmpMinPixelOffsetFullTable =
    kBmpFileHeaderSize + kBmpInfoHeaderSize + 4 * kBmpMaxColors;  // 1078
// bmpReadRows never reads more than this many bytes in one call.
inline constexpr std::uint32_t kBmpMaxReadBytes = 4294935039u;  // 2^32 - 32257

// Caller-owned. The headers and the colour table keep the file's byte layout (little-endian);
// bmpOpen rewrites the colours-used field (a colours used of 0 becomes 256).
struct BmpReader {
  std::int32_t descriptor = -1;  // -1 when no file is open
  // The file's bytes when it was opened from memory (bmpOpenBytes), and the place read next.
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::size_t position = 0;
  std::uint8_t fileHeader[kBmpFileHeaderSize] = {};
  std::uint8_t infoHeader[kBmpInfoHeaderSize] = {};
  std::uint8_t colorTable[4 * kBmpMaxColors] = {};  // blue, green, red, reserved per entry
  std::uint32_t rowsRead = 0;
};

// Opens path read-only and validates it: signature "BM", info header size 40, width and height
// above 0, 1 plane, 8 bits per pixel, compression 0, colours used 0 (then the pixel data offset
// must be at least 1078) up to 256; reads the colour table and seeks to the pixel data. 1 when
// open and positioned at the first row; 0 for a null reader, a file that cannot be opened or a
// rejected file, with no file left open (descriptor -1).
int bmpOpen(BmpReader* reader, const char* path);

// bmpOpen for a file already in memory: size bytes at bytes, which must outlive the reader's use.
// Validated and read exactly as a file on disk.
int bmpOpenBytes(BmpReader* reader, const std::uint8_t* bytes, std::size_t size);

// 1 and the width and height (either output may be null); 0 when the reader is null or has no
// open file.
int bmpGetSize(const BmpReader* reader, std::int32_t* width, std::int32_t* height);

// Reads up to count rows, width bytes each, into buffer one after another (padding is skipped);
// buffer must hold count × width bytes. count is first cut to the rows left, then to
// kBmpMaxReadBytes / width. Returns the number of rows read: 0 on failure or once all rows have
// been read; when the width is a multiple of 4 the batch is one read, all or nothing; otherwise
// the rows read before a short read or failed seek.
std::uint32_t bmpReadRows(BmpReader* reader, std::uint32_t count, std::uint8_t* buffer);

// Closes the file if one is open (or lets go of the bytes) and sets the descriptor to -1. Always 1,
// a null reader included.
int bmpClose(BmpReader* reader);

// Closes a reader when it goes out of scope: BmpCloseGuard guard{&reader};
struct BmpReaderCloser {
  void operator()(BmpReader* reader) const { bmpClose(reader); }
};
using BmpCloseGuard = std::unique_ptr<BmpReader, BmpReaderCloser>;
