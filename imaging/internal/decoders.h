// Inside the toolkit: the per-format decoders behind decodeImageFile, the in-memory entry point the
// fuzz targets drive, and the small helpers every decoder shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "imaging/toolkit.h"

// The whole file in memory and the pixel budget it may claim. The fuzz targets lower maxPixels so
// that a few hundred bytes cannot make a run spend its memory limit on one legal but huge picture.
struct DecodeSource {
  std::span<const std::uint8_t> bytes;
  std::uint64_t maxPixels = kMaxBitmapPixels;
  const PictureSizeCheck* acceptSize = nullptr;  // none: only maxPixels limits the picture
  // The caller wants 32 bits per pixel: a decoder whose library writes that layout may decode
  // straight into it (alpha 255 where the file has none); any other result is widened after.
  bool at32 = false;
  // The file as the user named it, for the libraries that put a file name into their messages;
  // empty for bytes that come from no file.
  std::string_view name = {};

  // The same budget and check for a stream embedded in this one, decoded at its own depth (the
  // decoder around it works on what it gets).
  DecodeSource inner(std::span<const std::uint8_t> part) const {
    return DecodeSource{part, maxPixels, acceptSize, false, name};
  }
};

// decodeImageFile without the file: chooses the format from the first bytes. Same exceptions and
// the same promise that bitmap is only touched on success. With source.at32 the result is always
// 32 bits per pixel, as decodeImageFileAt32 promises.
void decodeImageMemory(const DecodeSource& source, ToolkitBitmap& bitmap);

// Each decoder fills a freshly made bitmap (the caller swaps it in on success) and throws
// PLTextException on any failure.
namespace decoders {

void decodeJpeg(const DecodeSource& source, ToolkitBitmap& out);
void decodePng(const DecodeSource& source, ToolkitBitmap& out);
void decodeGif(const DecodeSource& source, ToolkitBitmap& out);
void decodeBmp(const DecodeSource& source, ToolkitBitmap& out);
void decodeTiff(const DecodeSource& source, ToolkitBitmap& out);
void decodeEpsPreview(const DecodeSource& source, ToolkitBitmap& out);
void decodeTga(const DecodeSource& source, ToolkitBitmap& out);
void decodePsd(const DecodeSource& source, ToolkitBitmap& out);
void decodePnm(const DecodeSource& source, ToolkitBitmap& out);
void decodePcx(const DecodeSource& source, ToolkitBitmap& out);
void decodePict(const DecodeSource& source, ToolkitBitmap& out);
void decodeWebp(const DecodeSource& source, ToolkitBitmap& out);
void decodeHeif(const DecodeSource& source, ToolkitBitmap& out);

// decodeHeif through the functions of that library (decodeHeif takes the installed one); throws
// PLTextException(kToolkitErrNoDecoder) when it cannot be loaded.
class HeifLibrary;
void decodeHeifWith(const DecodeSource& source, ToolkitBitmap& out, HeifLibrary& library);

// decodeJpeg, or for a JPEG that needs no EXIF turn and a 32-bit source.at32 caller, the part
// choosePart names made straight from the decoder's rows (true); see decodeImageFileAt32OrPart.
bool decodeJpegOrPart(const DecodeSource& source, const ResizedPartChoice* choosePart,
                      ToolkitBitmap& out);

// Format sniffers the dispatcher needs beyond a fixed magic number.
bool looksLikePict(std::span<const std::uint8_t> bytes);
bool looksLikeTga(std::span<const std::uint8_t> bytes);

// Holds every size a HEIF file states inside to maxPixels before libheif sees the file: each
// item's declared size, the output size of grids and overlays, and the coded size in HEVC and AV1
// parameter sets, wherever they are carried; and the parts a grid or an overlay is decoded from,
// which together may not declare more than a coded picture ("Picture too complex to decode.").
// Throws like checkDimensions, or a format error for a structure too broken to follow.
void checkHeifInnerSizes(std::span<const std::uint8_t> file, std::uint64_t maxPixels);

// Walks a JPEG file's markers and refuses, before libjpeg allocates anything for the picture, a
// file whose scans would take too long to decode ("Picture too complex to decode.") or whose scan
// data is too short to hold its picture (truncated). What it cannot follow it leaves to libjpeg.
void checkJpegScans(std::span<const std::uint8_t> file);

// The same for one of several JPEG streams decoded for one picture (the strips or tiles of a TIFF):
// visits is the block visits of the streams before, and grows by this one's; the budget holds for
// them together.
void checkJpegScans(std::span<const std::uint8_t> stream, std::uint64_t& visits);

// A corrupt, truncated or unsupported file.
[[noreturn]] void throwFormat(const std::string& text);

// Refuses a zero-sized picture (corrupt) and one above the pixel budget (kToolkitErrNoMemory),
// before anything is allocated for it. Widths and heights are taken as the file states them.
void checkDimensions(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels);

// checkDimensions for the size of the picture the decoder will return, then the caller's own
// check (DecodeSource::acceptSize). Inner parts (frames, tiles, strips) take checkDimensions.
void checkPictureSize(const DecodeSource& source, std::uint64_t width, std::uint64_t height);

// The 256-entry grey ramp 8-bit grey pictures are given.
void setGreyPalette(ToolkitBitmap& bitmap);

// Turns a picture stored with EXIF orientation 2 to 8 upright (1 and unknown values do nothing).
// Works on 8-, 24- and 32-bit bitmaps.
void applyExifOrientation(ToolkitBitmap& bitmap, int orientation);

// The size of a picture stored with an EXIF orientation once it stands upright.
BitmapSize uprightSize(BitmapSize stored, int orientation);

// For a decoder that turns its rows as they come: puts stored rows firstRow to endRow - 1 (row
// firstRow at rows, rowBytes apart, of the upright picture's depth) where orientation 2 to 8 puts
// them in upright, a picture of uprightSize(stored, orientation). Allocates nothing and cannot
// fail, so it may run where libjpeg can jump out.
void copyStoredRowsUpright(const std::uint8_t* rows, std::size_t rowBytes, int firstRow, int endRow,
                           BitmapSize stored, int orientation, ToolkitBitmap& upright);

// The orientation tag of an EXIF block (the APP1 payload after "Exif\0\0", that is a TIFF
// header and IFD0), or 1 when it has none or the block is malformed.
int exifOrientation(std::span<const std::uint8_t> tiffBlock);

// PackBits, as PICT and Photoshop files use it: a count byte n, then n + 1 literal units (n >= 0)
// or one unit repeated 1 - n times; -128 does nothing. Units are bytes, or two-byte words for
// 16-bit PICT pixels. Fills out as far as the data goes; a run cut short by the end of packed is a
// corrupt file.
void unpackBits(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out, std::size_t unit,
                const char* format);

// Bounds-checked reading of a byte buffer; running off the end is a truncated file.
class ByteReader {
 public:
  ByteReader(std::span<const std::uint8_t> bytes, const char* format)
      : bytes_(bytes), format_(format) {}

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return bytes_.size() - pos_; }
  bool atEnd() const { return pos_ >= bytes_.size(); }
  void seek(std::size_t position) {
    if (position > bytes_.size()) {
      truncated();
    }
    pos_ = position;
  }
  void skip(std::size_t count) {
    if (count > remaining()) {
      truncated();
    }
    pos_ += count;
  }
  std::span<const std::uint8_t> take(std::size_t count) {
    if (count > remaining()) {
      truncated();
    }
    auto part = bytes_.subspan(pos_, count);
    pos_ += count;
    return part;
  }
  std::uint8_t u8() {
    if (pos_ >= bytes_.size()) {
      truncated();
    }
    return bytes_[pos_++];
  }
  std::uint16_t u16le() {
    auto p = take(2);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
  }
  std::uint16_t u16be() {
    auto p = take(2);
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
  }
  std::uint32_t u32le() {
    auto p = take(4);
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
  std::uint32_t u32be() {
    auto p = take(4);
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
  }
  [[noreturn]] void truncated() const { throwFormat(std::string(format_) + " file is truncated."); }

 private:
  std::span<const std::uint8_t> bytes_;
  const char* format_;
  std::size_t pos_ = 0;
};

}  // namespace decoders
