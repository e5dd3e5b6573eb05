// The image toolkit: a GUI-free bitmap type and the operations the window, the save and open
// pipelines and the command-line tool build on. Every failure is a PLTextException.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Exception codes the callers may look at.
inline constexpr int kToolkitErrUnknownFileType = 8;  // "Unknown file type."
inline constexpr int kToolkitErrNoMemory = 10;        // out of memory, or a picture too large
inline constexpr int kToolkitErrFormat = 2;           // a corrupt, truncated or unsupported file
inline constexpr int kToolkitErrFile = 3;      // a file that cannot be opened, read or written
inline constexpr int kToolkitErrArgument = 4;  // an operation called with unusable arguments
// The library that decodes the file's format is not installed (the file itself may be sound).
inline constexpr int kToolkitErrNoDecoder = 11;

// Pictures above this many pixels are refused before anything large is allocated.
inline constexpr std::uint64_t kMaxBitmapPixels = std::uint64_t{1} << 28;

class PLObject {
 public:
  virtual ~PLObject() = default;
};

// Also a std::exception, so that generic handlers (and test frameworks) can show its text.
class PLTextException : public PLObject, public std::exception {
 public:
  PLTextException(int code, std::string text) : code_(code), text_(std::move(text)) {}
  int code() const { return code_; }
  const std::string& text() const { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int code_;
  std::string text_;
};

// One palette entry in the byte order of a Windows BMP colour table.
struct PaletteEntry {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t spare = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
static_assert(sizeof(PaletteEntry) == 4);

struct Resolution {
  int x = 0;  // dots per metre, 0 when unknown
  int y = 0;
  friend bool operator==(const Resolution&, const Resolution&) = default;
};

struct BitmapSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const BitmapSize&, const BitmapSize&) = default;
};

// Memory for pixels. Large buffers are placed in huge pages where the system offers them: touching
// the 100 MB of a 24-megapixel picture page by page for the first time costs more than decoding it.
// allocatePixelMemory throws std::bad_alloc when it fails.
void* allocatePixelMemory(std::size_t bytes);
void releasePixelMemory(void* memory, std::size_t bytes) noexcept;

template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) { return static_cast<T*>(allocatePixelMemory(count * sizeof(T))); }
  // Growing the buffer without a value leaves the new pixels unset: a buffer that is about to be
  // written whole is not cleared first (on a large picture that pass costs a good part of a
  // decode).
  template <class U>
  void construct(U* memory) noexcept {
    ::new (static_cast<void*>(memory)) U;
  }
  template <class U, class... Args>
  void construct(U* memory, Args&&... args) {
    ::new (static_cast<void*>(memory)) U(std::forward<Args>(args)...);
  }
  void deallocate(T* memory, std::size_t count) noexcept {
    releasePixelMemory(memory, count * sizeof(T));
  }
  friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }
};

// A picture in memory. Rows are stored top first, back to back:
//   32 bits: blue, green, red, alpha per pixel (alpha 255 where the picture has none); alpha is
//            straight: the colour bytes are not multiplied by it;
//   24 bits: blue, green, red per pixel;
//    8 bits: one palette index per pixel;
//    1 bit:  eight pixels per byte, the leftmost in the most significant bit, rows padded to whole
//            bytes.
// A 1- or 8-bit bitmap has a palette of 2 or 256 entries; other depths have none. A default-made
// bitmap is empty: 0 × 0 at 32 bits.
class ToolkitBitmap {
 public:
  int width() const { return width_; }
  int height() const { return height_; }
  int bitsPerPixel() const { return bitsPerPixel_; }
  bool hasAlpha() const { return hasAlpha_; }
  Resolution resolution() const { return resolution_; }
  bool empty() const { return width_ == 0 || height_ == 0; }

  std::size_t rowBytes() const { return rowBytes_; }
  std::uint8_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * rowBytes_; }
  const std::uint8_t* row(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * rowBytes_;
  }
  std::span<std::uint8_t> pixels() { return pixels_; }
  std::span<const std::uint8_t> pixels() const { return pixels_; }
  const std::vector<PaletteEntry>& palette() const { return palette_; }

 private:
  friend void createBitmap(ToolkitBitmap&, int, int, int, bool, Resolution);
  friend void createBitmapForOverwrite(ToolkitBitmap&, int, int, int, bool, Resolution);
  friend void setPalette(ToolkitBitmap&, std::span<const PaletteEntry>);
  friend void swapBitmaps(ToolkitBitmap&, ToolkitBitmap&) noexcept;
  friend void flattenOntoWhite(ToolkitBitmap&);

  int width_ = 0;
  int height_ = 0;
  int bitsPerPixel_ = 32;
  bool hasAlpha_ = false;
  Resolution resolution_;
  std::size_t rowBytes_ = 0;
  std::vector<std::uint8_t, PixelAllocator<std::uint8_t>> pixels_;
  std::vector<PaletteEntry> palette_;
};

// Decodes the image file at path into bitmap at the file's own depth (1, 8, 24 or 32 bits). The
// format is chosen by the file's first bytes, never its name; a path naming a Windows metafile is
// refused. Throws PLTextException: kToolkitErrUnknownFileType for an unknown format,
// kToolkitErrNoMemory for a picture above kMaxBitmapPixels, another code for an unreadable, corrupt
// or truncated file. On failure bitmap is left as it was.
void decodeImageFile(const std::string& path, ToolkitBitmap& bitmap);

// Asked with a picture's width and height as soon as the decoder has read them from the file and
// before any pixel memory is allocated for the picture; throws PLTextException to refuse it. The
// sides are those the file stores, before an EXIF turn that may swap them. Pictures above
// kMaxBitmapPixels are refused before it is asked.
using PictureSizeCheck = std::function<void(BitmapSize)>;

// decodeImageFile with a caller's own limit on the picture's size.
void decodeImageFile(const std::string& path, ToolkitBitmap& bitmap,
                     const PictureSizeCheck& acceptSize);

// decodeImageFile with the picture always at 32 bits per pixel, the layout the resize reads: the
// pixels, alpha and resolution that decodeImageFile followed by copyBitmap(bitmap, bitmap, 32)
// gives. Where the format's library can write that layout itself (JPEG, PNG in colour or grey,
// WebP) the picture is decoded straight into it, so a large photo needs no second full-size
// buffer and no pass to widen it.
void decodeImageFileAt32(const std::string& path, ToolkitBitmap& bitmap,
                         const PictureSizeCheck& acceptSize);

// A part of a picture resized: the picture scaled to `resized` by resizeBitmap, then columns left
// to right - 1 and rows top to bottom - 1 of that, as cropBitmapInto cuts them.
struct ResizedPart {
  BitmapSize resized;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Asked with the decoded picture's size, after the size check and before any pixel memory is
// allocated: the part of it the caller wants, or nullopt for the whole picture.
using ResizedPartChoice = std::function<std::optional<ResizedPart>(BitmapSize decoded)>;

// decodeImageFileAt32 for a caller that wants only a part of the picture resized. A JPEG that
// stands as stored or is stored turned a quarter (EXIF orientation 1, 6 or 8) is asked about with
// choosePart, given the upright picture's size; given a part, the decoder's rows go straight into
// the resize, which reads only the columns and rows the part needs, so the full-size picture is
// never held: bitmap becomes the part, with the bytes resizeBitmap and cropBitmapInto would give
// on the upright picture, and the answer is true. Otherwise (another format, a JPEG mirrored or
// turned half round, or nullopt from choosePart) bitmap becomes the whole picture as
// decodeImageFileAt32 gives it, and the answer is false. The part must lie inside its resized
// size (argument error otherwise).
bool decodeImageFileAt32OrPart(const std::string& path, ToolkitBitmap& bitmap,
                               const PictureSizeCheck& acceptSize,
                               const ResizedPartChoice& choosePart);

// The file-name extensions (lower case, without the dot) under which the formats decodeImageFile
// reads are usually found, for file dialogs to show such files.
inline constexpr std::string_view kImageFileExtensions[] = {
    "bmp",  "dib",  "jpg",  "jpeg", "jpe", "jfif", "png", "gif", "tif", "tiff", "eps", "psd",
    "webp", "heic", "heif", "avif", "tga", "pcx",  "pbm", "pgm", "ppm", "pnm",  "pct", "pict"};

BitmapSize bitmapSize(const ToolkitBitmap& bitmap);

// Re-creates bitmap at the given size and depth (1, 8, 24 or 32); pixels are zero. A 1-bit bitmap
// gets black and white as its two entries, so that one without colours of its own reads as a mask;
// an 8-bit bitmap gets 256 black entries. Throws kToolkitErrNoMemory above
// kMaxBitmapPixels or when the buffer cannot be allocated, kToolkitErrArgument for a negative size
// or another depth.
void createBitmap(ToolkitBitmap& bitmap, int width, int height, int bitsPerPixel, bool hasAlpha,
                  Resolution resolution);

// createBitmap for the toolkit's own steps that write every byte of the new pixels themselves
// (a decoder filling each row, a resize, a crop): the pixels are left unset instead of zero.
void createBitmapForOverwrite(ToolkitBitmap& bitmap, int width, int height, int bitsPerPixel,
                              bool hasAlpha, Resolution resolution);

// Replaces the palette of a 1- or 8-bit bitmap with the first 2 or 256 entries.
void setPalette(ToolkitBitmap& bitmap, std::span<const PaletteEntry> entries);

void swapBitmaps(ToolkitBitmap& a, ToolkitBitmap& b) noexcept;

// Copies source into destination. depth 0 or the source's depth: an exact copy. depth 32: 8-bit
// pixels become their palette entry, 1-bit pixels entry 1 when set else entry 0 (black and white
// without a palette), 24-bit pixels get alpha 255. depth 24 drops alpha. Other conversions throw
// kToolkitErrArgument. destination may be source.
void copyBitmap(ToolkitBitmap& destination, const ToolkitBitmap& source, int depth);

// Composites a 32-bit bitmap with alpha onto white, in place; the result has no alpha and every
// pixel alpha 255. Each colour byte becomes the nearest integer to
// (colour × alpha + 255 × (255 − alpha)) / 255, so an opaque pixel keeps its bytes. A bitmap
// without alpha, or at another depth, is left exactly as it is.
void flattenOntoWhite(ToolkitBitmap& bitmap);

// Box-filter resize of a 32-bit bitmap, in place: horizontal pass first, 8-bit fixed-point
// weights, each pass rounding to whole bytes. threads is the number of threads to use (0: as many
// as the cores and the size of the work make worth it); the result does not depend on it. Throws
// kToolkitErrArgument for another depth or an empty source or target size, kToolkitErrNoMemory when
// the result cannot be allocated.
void resizeBitmap(ToolkitBitmap& bitmap, int width, int height, int threads = 0);

// The same resize from a source that stays as it is into result (which may be the source), so
// that resizing a picture kept for later needs no copy of it first. On failure result is left as
// it was.
void resizeBitmapInto(const ToolkitBitmap& source, ToolkitBitmap& result, int width, int height,
                      int threads = 0);

// Columns left to right - 1 and rows top to bottom - 1 of bitmap, into cropped (which may be the
// bitmap itself), so that a part of a large picture is taken without copying the whole first.
// Throws kToolkitErrArgument when the rectangle is empty or outside the bitmap; on failure cropped
// is left as it was.
void cropBitmapInto(const ToolkitBitmap& bitmap, ToolkitBitmap& cropped, int left, int top,
                    int right, int bottom);

// Serpentine Floyd-Steinberg quantization of a 32-bit source to the 256 entries given; destination
// becomes an 8-bit bitmap of the source's size with that palette in order.
void quantizeToPalette(const ToolkitBitmap& source, ToolkitBitmap& destination,
                       std::span<const PaletteEntry> palette);

// Writes bitmap as a Windows BMP file: 8-bit bitmaps with a 256-entry colour table, pixel data at
// offset 1078, rows bottom-up; 24- and 32-bit bitmaps as plain BMP; 1-bit with a 2-entry table.
// Throws kToolkitErrFile when the file cannot be written.
void writeBmpFile(const std::string& path, const ToolkitBitmap& bitmap);

// The bytes writeBmpFile writes, in memory. Throws kToolkitErrArgument for an empty bitmap and
// kToolkitErrNoMemory.
std::vector<std::uint8_t> encodeBmp(const ToolkitBitmap& bitmap);

// Writes bitmap (any depth) as a PNG file with red, green, blue and alpha channels; pixels
// without alpha are opaque. Throws kToolkitErrFile when the file cannot be written.
void writePngFile(const std::string& path, const ToolkitBitmap& bitmap);

// As writePngFile, into a stream open for binary writing (standard output, for example), which
// stays open; it is flushed. Throws kToolkitErrFile, naming the stream as name, when the write
// fails.
void writePngStream(std::FILE* stream, const std::string& name, const ToolkitBitmap& bitmap);
