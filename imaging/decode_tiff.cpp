// TIFF through libtiff, and the TIFF preview a binary EPS file carries. libtiff's RGBA reader
// covers every photometric, depth and compression it knows; pictures with an alpha channel come
// out 32-bit with alpha, the rest 24-bit.

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "decoders.h"

namespace decoders {
namespace {

struct MemoryFile {
  std::span<const std::uint8_t> bytes;
  toff_t pos = 0;
  std::string firstError;
};

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (size <= 0 || file->pos >= file->bytes.size()) {
    return 0;
  }
  const auto count =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(size), file->bytes.size() - file->pos);
  std::memcpy(buffer, file->bytes.data() + file->pos, static_cast<std::size_t>(count));
  file->pos += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t) {
  return -1;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) {
    base = file->pos;
  } else if (whence == SEEK_END) {
    base = file->bytes.size();
  }
  // libtiff passes negative moves as wrapped unsigned numbers.
  file->pos = base + offset;
  return file->pos;
}

int closeProc(thandle_t) {
  return 0;
}

toff_t sizeProc(thandle_t handle) {
  return static_cast<MemoryFile*>(handle)->bytes.size();
}

int mapProc(thandle_t, void**, toff_t*) {
  return 0;
}
void unmapProc(thandle_t, void*, toff_t) {}

int errorHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* file = static_cast<MemoryFile*>(user);
  if (file->firstError.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    file->firstError = std::string(module != nullptr ? module : "TIFF") + ": " + text;
  }
  return 1;
}

int warningHandler(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

// Colour divided by alpha, to the nearest byte (the toolkit's alpha is straight). Composited onto
// white again this gives back exactly the premultiplied colour plus 255 − alpha: the division's
// error is below half a step once multiplied by alpha / 255. A colour above its alpha (broken
// data) is held to 255.
void unpremultiply(std::span<std::uint8_t> bgra) {
  const unsigned alpha = bgra[3];
  for (std::size_t c = 0; c < 3; ++c) {
    bgra[c] = alpha == 0
                  ? 0
                  : static_cast<std::uint8_t>(std::min(255u, (bgra[c] * 255u + alpha / 2) / alpha));
  }
}

// JPEG-compressed strips or tiles are each a JPEG stream, decoded by libjpeg with libtiff's own
// limit of 100 scans apiece: thousands of tiles can still add up to minutes. The streams are
// walked first, against one budget for the picture.
void checkJpegStrips(TIFF* tif, std::span<const std::uint8_t> file) {
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (compression != COMPRESSION_JPEG) {
    return;
  }
  const std::uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  std::uint64_t visits = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t offset = TIFFGetStrileOffset(tif, i);
    const std::uint64_t length = TIFFGetStrileByteCount(tif, i);
    if (offset < file.size() && length >= 2 && length <= file.size() - offset) {
      checkJpegScans(
          file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)), visits);
    }
  }
}

[[noreturn]] void failTiff(const MemoryFile& file) {
  throwFormat("Corrupt TIFF file" + (file.firstError.empty() ? "" : ": " + file.firstError) + ".");
}

}  // namespace

void decodeTiff(const DecodeSource& source, ToolkitBitmap& out) {
  MemoryFile file{source.bytes, 0, {}};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) {
    throw PLTextException(kToolkitErrNoMemory, "Out of memory.");
  }
  TIFFOpenOptionsSetErrorHandlerExtR(options, errorHandler, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options, warningHandler, &file);
  // No single buffer of libtiff's (a strip, a tile, a table) may exceed what the whole picture
  // may take.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options,
                                      static_cast<tmsize_t>(source.maxPixels * 8 + (1u << 20)));
  // "m": never map the file, we hand over memory already. libtiff names the file in its messages.
  const std::string name = source.name.empty() ? "TIFF data" : std::string(source.name);
  TIFF* tif = TIFFClientOpenExt(name.c_str(), "rm", &file, readProc, writeProc, seekProc, closeProc,
                                sizeProc, mapProc, unmapProc, options);
  TIFFOpenOptionsFree(options);
  if (tif == nullptr) {
    failTiff(file);
  }
  struct Closer {
    TIFF* tif;
    ~Closer() { TIFFClose(tif); }
  } closer{tif};

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
    throwFormat("Corrupt TIFF file: no picture size.");
  }
  checkPictureSize(source, width, height);

  char message[1024] = "";
  if (!TIFFRGBAImageOK(tif, message)) {
    throwFormat(std::string("Unsupported TIFF file: ") + message + ".");
  }
  checkJpegStrips(tif, source.bytes);
  std::uint16_t photometric = 0;
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  std::uint16_t extraCount = 0;
  std::uint16_t* extraKinds = nullptr;
  std::uint16_t alphaKind = EXTRASAMPLE_UNSPECIFIED;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0) {
    alphaKind = extraKinds[0];
  }
  const bool alpha = alphaKind == EXTRASAMPLE_ASSOCALPHA || alphaKind == EXTRASAMPLE_UNASSALPHA;
  // libtiff's RGBA reader hands colour multiplied by alpha: associated alpha as the file stores
  // it, and unassociated alpha in colour pictures multiplied on the way. Grey with unassociated
  // alpha it passes through as stored.
  const bool premultiplied = alphaKind == EXTRASAMPLE_ASSOCALPHA || (alpha && !grey);

  Resolution resolution;
  float xres = 0;
  float yres = 0;
  std::uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) &&
      TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) && xres > 0 && yres > 0 && xres < 1e6 &&
      yres < 1e6) {
    const float perMetre = unit == RESUNIT_CENTIMETER ? 100.0f : unit == RESUNIT_INCH ? 39.37f : 0;
    resolution = {static_cast<int>(xres * perMetre), static_cast<int>(yres * perMetre)};
  }

  // libtiff writes 32-bit words of red, green, blue, alpha from the low byte up, straight into a
  // 32-bit bitmap; we swap red and blue afterwards.
  ToolkitBitmap rgba;
  createBitmap(rgba, static_cast<int>(width), static_cast<int>(height), 32, alpha, resolution);
  auto* raster = reinterpret_cast<std::uint32_t*>(rgba.pixels().data());
  if (!TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 1)) {
    failTiff(file);
  }
  auto pixels = rgba.pixels();
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    std::uint32_t word = 0;
    std::memcpy(&word, pixels.data() + i, 4);
    pixels[i] = static_cast<std::uint8_t>(TIFFGetB(word));
    pixels[i + 1] = static_cast<std::uint8_t>(TIFFGetG(word));
    pixels[i + 2] = static_cast<std::uint8_t>(TIFFGetR(word));
    pixels[i + 3] = static_cast<std::uint8_t>(TIFFGetA(word));
    if (premultiplied) {
      unpremultiply(pixels.subspan(i, 4));
    }
  }
  if (alpha) {
    swapBitmaps(out, rgba);
    return;
  }
  if (grey) {
    // Grey stays grey: libtiff has already turned white-is-zero and every depth into 8-bit
    // levels, equal in the three colour bytes.
    createBitmap(out, rgba.width(), rgba.height(), 8, false, resolution);
    setGreyPalette(out);
    for (int y = 0; y < rgba.height(); ++y) {
      const std::uint8_t* from = rgba.row(y);
      std::uint8_t* to = out.row(y);
      for (int x = 0; x < rgba.width(); ++x) {
        to[x] = from[4 * static_cast<std::size_t>(x)];
      }
    }
    return;
  }
  createBitmap(out, rgba.width(), rgba.height(), 24, false, resolution);
  for (int y = 0; y < rgba.height(); ++y) {
    const std::uint8_t* from = rgba.row(y);
    std::uint8_t* to = out.row(y);
    for (int x = 0; x < rgba.width(); ++x) {
      std::memcpy(to + 3 * static_cast<std::size_t>(x), from + 4 * static_cast<std::size_t>(x), 3);
    }
  }
}

void decodeEpsPreview(const DecodeSource& source, ToolkitBitmap& out) {
  // A binary EPS header: magic, then PostScript offset and length, metafile offset and length,
  // TIFF offset and length, all little-endian. Only the TIFF preview can be shown here.
  ByteReader in(source.bytes, "EPS");
  in.skip(4 + 16);
  const std::uint32_t offset = in.u32le();
  const std::uint32_t length = in.u32le();
  if (offset == 0 || length == 0) {
    throwFormat("EPS file has no TIFF preview; PostScript cannot be drawn here.");
  }
  if (offset > source.bytes.size() || length > source.bytes.size() - offset) {
    in.truncated();
  }
  decodeTiff(source.inner(source.bytes.subspan(offset, length)), out);
}

}  // namespace decoders
