// Writing a bitmap as a PNG file.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "imaging/toolkit.h"
#include "support/native_file.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng reports errors by longjmp; the handlers below keep every C++ object with a destructor
// outside the function that calls setjmp.
bool writeRgbaRows(std::FILE* file, int width, int height, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // Neither pointer changes after setjmp, so both still hold their values when an error jumps back
  // here.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

namespace {

// The picture as PNG rows in red, green, blue, alpha order; rows point into rgba.
std::vector<png_bytep> pngRows(const ToolkitBitmap& bitmap, ToolkitBitmap& rgba) {
  copyBitmap(rgba, bitmap, 32);
  const BitmapSize size = bitmapSize(rgba);
  // Stored order is blue, green, red, alpha; PNG wants red first.
  std::vector<png_bytep> rows(static_cast<std::size_t>(size.height));
  for (int y = 0; y < size.height; ++y) {
    std::uint8_t* row = rgba.row(y);
    for (int x = 0; x < size.width; ++x) {
      std::swap(row[4 * x], row[4 * x + 2]);
      // A 24-bit pixel 10, 20, 30 becomes 30, 20, 10, 255; a 32-bit source keeps its fourth byte
      // even without alpha.
      if (!bitmap.hasAlpha() && bitmap.bitsPerPixel() != 32) {
        row[4 * x + 3] = 255;
      }
    }
    rows[static_cast<std::size_t>(y)] = row;
  }
  return rows;
}

}  // namespace

void writePngFile(const std::string& path, const ToolkitBitmap& bitmap) {
  ToolkitBitmap rgba;
  // Converting before opening means that a failed conversion does not truncate an existing file.
  std::vector<png_bytep> rows = pngRows(bitmap, rgba);
  const BitmapSize size = bitmapSize(rgba);
  std::unique_ptr<std::FILE, FileCloser> file(openFile(pathFromUtf8(path), "wb"));
  if (file == nullptr) {
    throw PLTextException(kToolkitErrFile, "Cannot open " + path + " for writing.");
  }
  const bool written = writeRgbaRows(file.get(), size.width, size.height, rows.data());
  // Closing flushes buffered bytes, so its result counts too. After a failed write release is
  // skipped and the deleter closes the file.
  if (!written || std::fclose(file.release()) != 0) {
    throw PLTextException(kToolkitErrFile, "Cannot write " + path + ".");
  }
}

void writePngStream(std::FILE* stream, const std::string& name, const ToolkitBitmap& bitmap) {
  ToolkitBitmap rgba;
  std::vector<png_bytep> rows = pngRows(bitmap, rgba);
  const BitmapSize size = bitmapSize(rgba);
  // The stream stays open for the caller, so flushing brings late write errors out here.
  if (!writeRgbaRows(stream, size.width, size.height, rows.data()) || std::fflush(stream) != 0 ||
      std::ferror(stream) != 0) {
    throw PLTextException(kToolkitErrFile, "Cannot write " + name + ".");
  }
}
