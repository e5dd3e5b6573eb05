// JPEG and GIF files for the window tests, written by libjpeg's and giflib's encoders so that the
// tests bring the formats a user does on every system the suite runs on.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

// jpeglib.h needs the standard types declared before it.
#include <jpeglib.h>

#include "tests/app/test_support.h"

namespace testing_support {

// Both writers take a 32-bit bitmap stored blue, green, red, rearrange its channels for an encoder
// and leave a finished file at the path. The JPEG path converts and feeds one row at a time,
// collects the result in memory and then writes it out. The GIF path needs the whole picture as
// separate colour planes first, because its palette is chosen from all pixels before a line is
// written. They share no state.
void writeJpegFile(const std::string& path, const ToolkitBitmap& picture) {
  jpeg_compress_struct compress{};
  jpeg_error_mgr errors{};
  compress.err = jpeg_std_error(&errors);  // exits the test program on an encoder error
  jpeg_create_compress(&compress);
  // Starting from null and zero makes libjpeg allocate the buffer with malloc and grow it as
  // needed, so it is released with std::free below.
  unsigned char* encoded = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&compress, &encoded, &size);
  compress.image_width = static_cast<JDIMENSION>(picture.width());
  compress.image_height = static_cast<JDIMENSION>(picture.height());
  compress.input_components = 3;
  compress.in_color_space = JCS_RGB;
  // Needs in_color_space set already, and must precede jpeg_set_quality, whose tables it would
  // otherwise reset.
  jpeg_set_defaults(&compress);
  jpeg_set_quality(&compress, 90, TRUE);
  jpeg_start_compress(&compress, TRUE);
  std::vector<JSAMPLE> row(3 * static_cast<std::size_t>(picture.width()));
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* source = picture.row(y);
    for (int x = 0; x < picture.width(); ++x) {
      // Reverses blue, green, red into red, green, blue and drops the fourth byte.
      row[3 * x + 0] = source[4 * x + 2];
      row[3 * x + 1] = source[4 * x + 1];
      row[3 * x + 2] = source[4 * x + 0];
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&compress, rows, 1);
  }
  jpeg_finish_compress(&compress);
  jpeg_destroy_compress(&compress);
  // Only after jpeg_finish_compress do encoded and size describe the complete file.
  std::ofstream(std::filesystem::path(path), std::ios::binary)
      .write(reinterpret_cast<const char*>(encoded), static_cast<std::streamsize>(size));
  std::free(encoded);
}

// The ASSERT macros return from this function only, so a caller carries on after a failure here.
void writeGifFile(const std::string& path, const ToolkitBitmap& picture) {
  const int width = picture.width();
  const int height = picture.height();
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<GifByteType> red(count), green(count), blue(count), indices(count);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* source = picture.row(y);
    for (int x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x);
      blue[at] = source[4 * x + 0];
      green[at] = source[4 * x + 1];
      red[at] = source[4 * x + 2];
    }
  }
  ColorMapObject* colours = GifMakeMapObject(256, nullptr);
  ASSERT_NE(colours, nullptr);
  // In and out: the palette size wanted, then the number of colours found.
  int used = 256;
  ASSERT_EQ(
      GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &used,
                        red.data(), green.data(), blue.data(), indices.data(), colours->Colors),
      GIF_OK);
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_NE(gif, nullptr) << path << ": " << GifErrorString(error);
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, colours), GIF_OK);
  // A null map makes the image use the screen's palette. Exactly height lines must follow.
  EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), GIF_OK);
  for (int y = 0; y < height; ++y) {
    EXPECT_EQ(EGifPutLine(gif, indices.data() + static_cast<std::size_t>(y) * width, width),
              GIF_OK);
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  // The screen descriptor took its own copy of the map, so this one is still ours to free.
  GifFreeMapObject(colours);
}

}  // namespace testing_support
