// decodeImageFile: reads the file into memory and hands it to the decoder its first bytes name.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "decoders.h"
#include "support/native_file.h"

namespace {

// Larger files are refused before reading: an uncompressed picture at the pixel limit with four
// bytes a pixel, plus room for headers and a colour table.
constexpr std::uint64_t kMaxFileBytes = kMaxBitmapPixels * 4 + (std::uint64_t{1} << 20);

// The length test comes first, so a short file simply fails to match. The magic is compared as
// unsigned bytes, since a signed char holding 0xFF would be -1 and never equal 255.
bool startsWith(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t at = 0) {
  if (bytes.size() < at + magic.size()) {
    return false;
  }
  return std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

// Only the file's own name counts: a folder called "drawings.wmf" may hold ordinary photos.
bool namesMetafile(const std::string& path) {
  std::string lower = utf8FromPath(pathFromUtf8(path).filename());
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find(".wmf") != std::string::npos || lower.find(".emf") != std::string::npos;
}

// Needs P, a digit from 1 to 6 and white space: P6 and a newline pass, P7 does not.
bool isPnm(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
         std::isspace(bytes[2]);
}

bool isPcx(std::span<const std::uint8_t> bytes) {
  // Manufacturer 10, a known version, run-length or no encoding, and a sane bit depth: one byte of
  // magic alone would claim too many files.
  if (bytes.size() < 128 || bytes[0] != 0x0A) {
    return false;
  }
  const std::uint8_t version = bytes[1];
  const std::uint8_t encoding = bytes[2];
  const std::uint8_t bits = bytes[3];
  return (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
         encoding <= 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

// The ftyp tag sits at byte 4, after the box size, and the major brand at byte 8, hence the 12
// bytes needed. The compatible brands that may follow are not looked at.
bool isHeif(std::span<const std::uint8_t> bytes) {
  if (!startsWith(bytes, "ftyp", 4) || bytes.size() < 12) {
    return false;
  }
  static constexpr std::string_view kBrands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis",
                                                 "hevm", "hevs", "mif1", "msf1", "avif", "avis"};
  return std::any_of(std::begin(kBrands), std::end(kBrands),
                     [&](std::string_view brand) { return startsWith(bytes, brand, 8); });
}

// A file's bytes. The buffer is not cleared before the file is read into it: a camera's photo is
// megabytes, and the read writes every byte that is kept.
struct FileBytes {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;
  std::span<const std::uint8_t> bytes() const { return {data.get(), size}; }
};

FileBytes readWholeFile(const std::string& path) {
  const std::filesystem::path name = pathFromUtf8(path);
  std::error_code error;
  if (!std::filesystem::is_regular_file(name, error)) {
    if (error || !std::filesystem::exists(name, error)) {
      throw PLTextException(kToolkitErrFile, "Cannot open " + path + ": no such file.");
    }
    throw PLTextException(kToolkitErrFile, "Cannot read " + path + ": not a regular file.");
  }
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, FileCloser> file(openFile(name, "rb"));
  if (file == nullptr) {
    throw PLTextException(kToolkitErrFile,
                          "Cannot open " + path + ": " + std::strerror(errno) + ".");
  }
  const std::uintmax_t size = std::filesystem::file_size(name, error);
  if (error) {
    throw PLTextException(kToolkitErrFile, "Cannot read " + path + ": " + error.message() + ".");
  }
  if (size > kMaxFileBytes) {
    throw PLTextException(kToolkitErrNoMemory, "File too large: " + path + ".");
  }
  FileBytes bytes;
  try {
    bytes.data.reset(new std::uint8_t[static_cast<std::size_t>(size)]);
  } catch (const std::bad_alloc&) {
    throw PLTextException(kToolkitErrNoMemory, "Out of memory.");
  }
  // A file that shrank while we read it is decoded as far as it goes.
  const std::size_t done =
      std::fread(bytes.data.get(), 1, static_cast<std::size_t>(size), file.get());
  if (done < size && std::ferror(file.get()) != 0) {
    throw PLTextException(kToolkitErrFile, "Cannot read " + path + ".");
  }
  bytes.size = done;
  return bytes;
}

bool isJpeg(std::span<const std::uint8_t> bytes) {
  return startsWith(bytes, "\xFF\xD8\xFF");
}

// Decodes the file, or for choosePart a part of it resized where the JPEG decoder can make it
// (true).
bool decodeFile(const std::string& path, ToolkitBitmap& bitmap, const PictureSizeCheck& acceptSize,
                bool at32, const ResizedPartChoice* choosePart = nullptr) {
  if (namesMetafile(path)) {
    // Only the Windows graphics system can play a metafile back; there is no renderer here.
    throw PLTextException(kToolkitErrFormat,
                          "Windows metafiles (.wmf, .emf) cannot be drawn on this platform.");
  }
  const FileBytes file = readWholeFile(path);
  const std::span<const std::uint8_t> bytes = file.bytes();
  const DecodeSource source{bytes, kMaxBitmapPixels, &acceptSize, at32, path};
  if (choosePart != nullptr && at32 && isJpeg(bytes)) {
    ToolkitBitmap decoded;
    const bool madePart = decoders::decodeJpegOrPart(source, choosePart, decoded);
    swapBitmaps(bitmap, decoded);
    return madePart;
  }
  decodeImageMemory(source, bitmap);
  return false;
}

}  // namespace

void decodeImageMemory(const DecodeSource& source, ToolkitBitmap& bitmap) {
  using namespace decoders;
  using namespace std::string_view_literals;
  const auto bytes = source.bytes;
  void (*decode)(const DecodeSource&, ToolkitBitmap&) = nullptr;
  if (isJpeg(bytes)) {
    decode = decodeJpeg;
  } else if (startsWith(bytes, "\x89PNG\r\n\x1A\n")) {
    decode = decodePng;
  } else if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) {
    decode = decodeGif;
  } else if (startsWith(bytes, "BM")) {
    decode = decodeBmp;
  } else if (startsWith(bytes, "II*\0"sv) || startsWith(bytes, "MM\0*"sv) ||
             startsWith(bytes, "II+\0"sv) || startsWith(bytes, "MM\0+"sv)) {
    decode = decodeTiff;
  } else if (startsWith(bytes, "\xC5\xD0\xD3\xC6")) {
    decode = decodeEpsPreview;
  } else if (startsWith(bytes, "8BPS")) {
    decode = decodePsd;
  } else if (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8)) {
    decode = decodeWebp;
  } else if (isHeif(bytes)) {
    decode = decodeHeif;
  } else if (isPnm(bytes)) {
    decode = decodePnm;
  } else if (isPcx(bytes)) {
    decode = decodePcx;
  } else if (looksLikePict(bytes)) {
    decode = decodePict;
  } else if (looksLikeTga(bytes)) {
    // Last: a TGA file has no magic number, only a header that must make sense.
    decode = decodeTga;
  }
  if (decode == nullptr) {
    throw PLTextException(kToolkitErrUnknownFileType, "Unknown file type.");
  }
  ToolkitBitmap decoded;
  decode(source, decoded);
  if (source.at32 && decoded.bitsPerPixel() != 32) {
    copyBitmap(decoded, decoded, 32);
  }
  swapBitmaps(bitmap, decoded);
}

void decodeImageFile(const std::string& path, ToolkitBitmap& bitmap) {
  // Passes an empty check, so the pointer in the source is not null although there is nothing to
  // call behind it.
  decodeImageFile(path, bitmap, PictureSizeCheck{});
}

void decodeImageFile(const std::string& path, ToolkitBitmap& bitmap,
                     const PictureSizeCheck& acceptSize) {
  // Keeps whatever depth the decoder produced.
  decodeFile(path, bitmap, acceptSize, false);
}

void decodeImageFileAt32(const std::string& path, ToolkitBitmap& bitmap,
                         const PictureSizeCheck& acceptSize) {
  // The 32-bit request reaches the decoder itself as well as the conversion after it.
  decodeFile(path, bitmap, acceptSize, true);
}

bool decodeImageFileAt32OrPart(const std::string& path, ToolkitBitmap& bitmap,
                               const PictureSizeCheck& acceptSize,
                               const ResizedPartChoice& choosePart) {
  return decodeFile(path, bitmap, acceptSize, true, &choosePart);
}
