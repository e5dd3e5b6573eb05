// JPEG and GIF files for the window tests, written by libjpeg's and giflib's encoders so that the
// tests bring the formats a user does on every system the suite runs on.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/app/test_support.h"
#include "tests/common/jpeg_encoding.h"

namespace testing_support {

// Encodes the picture in memory with encodeJpeg, which gets its pixels through a callback that
// fills one RGB row at a time, then writes the bytes to path.
void writeJpegFile(const std::string& path, const ToolkitBitmap& picture) {
  const std::vector<std::uint8_t> encoded =
      encodeJpeg(picture.width(), picture.height(), JpegSettings{JpegLayout::k420, 90},
                 [&](int y, JSAMPLE* row) {
                   const std::uint8_t* source = picture.row(y);
                   for (int x = 0; x < picture.width(); ++x) {
                     // Source pixels take four bytes with blue first, so red and blue swap places
                     // and the fourth byte is dropped: for x = 2, row[6..8] comes from source[10],
                     // source[9] and source[8].
                     row[3 * x + 0] = source[4 * x + 2];
                     row[3 * x + 1] = source[4 * x + 1];
                     row[3 * x + 2] = source[4 * x + 0];
                   }
                 });
  // Binary mode keeps newline translation from altering the encoded bytes; the temporary stream
  // closes the file at the end of this statement.
  std::ofstream(std::filesystem::path(path), std::ios::binary)
      .write(reinterpret_cast<const char*>(encoded.data()),
             static_cast<std::streamsize>(encoded.size()));
}

// Reduces the picture to a palette of at most 256 colours, then writes it as a single-image GIF.
// The ASSERT macros return from this function only, so a caller carries on after a fatal failure.
void writeGifFile(const std::string& path, const ToolkitBitmap& picture) {
  const int width = picture.width();
  const int height = picture.height();
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // The quantizer takes each channel as a separate plane, packed without row padding: at width 10,
  // pixel (3, 2) is entry 23.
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
  // Passed in as the palette limit and overwritten with the number of colours chosen.
  int used = 256;
  ASSERT_EQ(
      GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &used,
                        red.data(), green.data(), blue.data(), indices.data(), colours->Colors),
      GIF_OK);
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_NE(gif, nullptr) << path << ": " << GifErrorString(error);
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, colours), GIF_OK);
  // With no local colour map, the image uses the global one from the screen descriptor, which has
  // to be written first.
  EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), GIF_OK);
  for (int y = 0; y < height; ++y) {
    EXPECT_EQ(EGifPutLine(gif, indices.data() + static_cast<std::size_t>(y) * width, width),
              GIF_OK);
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  // The screen descriptor took its own copy of the map, so closing the file leaves this one to be
  // freed here.
  GifFreeMapObject(colours);
}

}  // namespace testing_support
