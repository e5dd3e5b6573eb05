// JPEG files of any size and layout for the tests, written by libjpeg's own encoder: colour at a
// chosen chroma sampling, grey, Adobe CMYK, baseline or progressive, with an EXIF orientation
// when asked. The picture is fine detail over smooth shading, so that any pixel decoded or resized
// differently shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// jpeglib.h needs the standard types declared before it.
#include <jpeglib.h>

enum class JpegLayout { k420, k422, k444, kGrey, kCmyk };

// How a test JPEG is encoded. restartRows: a restart marker every that many MCU rows, as many
// cameras write (0: none).
struct JpegSettings {
  JpegLayout layout = JpegLayout::k420;
  int quality = 92;
  bool progressive = false;
  int orientation = 1;
  int restartRows = 0;
};

// The samples of row y, channel by channel (1 for grey, 3 for RGB, 4 for CMYK), into row.
using JpegRowSource = std::function<void(int y, JSAMPLE* row)>;

inline int channelsOf(JpegLayout layout) {
  return layout == JpegLayout::kGrey ? 1 : layout == JpegLayout::kCmyk ? 4 : 3;
}

inline std::vector<std::uint8_t> encodeJpeg(int width, int height, const JpegSettings& settings,
                                            const JpegRowSource& fillRow) {
  jpeg_compress_struct compress{};
  jpeg_error_mgr errors{};
  compress.err = jpeg_std_error(&errors);  // exits the test program on an encoder error
  jpeg_create_compress(&compress);
  unsigned char* encoded = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&compress, &encoded, &size);
  compress.image_width = static_cast<JDIMENSION>(width);
  compress.image_height = static_cast<JDIMENSION>(height);
  const int channels = channelsOf(settings.layout);
  compress.input_components = channels;
  compress.in_color_space = channels == 1 ? JCS_GRAYSCALE : channels == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&compress);
  jpeg_set_quality(&compress, settings.quality, TRUE);
  if (channels == 3) {
    const int h = settings.layout == JpegLayout::k444 ? 1 : 2;
    const int v = settings.layout == JpegLayout::k420 ? 2 : 1;
    compress.comp_info[0].h_samp_factor = h;
    compress.comp_info[0].v_samp_factor = v;
  }
  if (settings.progressive) {
    jpeg_simple_progression(&compress);
  }
  compress.restart_in_rows = settings.restartRows;
  jpeg_start_compress(&compress, TRUE);
  if (settings.orientation != 1) {
    // "Exif\0\0", a little-endian TIFF header and one IFD entry: Orientation, SHORT, 1 value.
    const std::uint8_t exif[] = {
        'E', 'x',  'i',  'f', 0,
        0,   'I',  'I',  42,  0,
        8,   0,    0,    0,   1,
        0,   0x12, 0x01, 3,   0,
        1,   0,    0,    0,   static_cast<std::uint8_t>(settings.orientation),
        0,   0,    0,    0,   0,
        0,   0};
    jpeg_write_marker(&compress, JPEG_APP0 + 1, exif, sizeof exif);
  }
  std::vector<JSAMPLE> row(static_cast<std::size_t>(channels) * static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    fillRow(y, row.data());
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&compress, rows, 1);
  }
  jpeg_finish_compress(&compress);
  jpeg_destroy_compress(&compress);
  std::vector<std::uint8_t> bytes(encoded, encoded + size);
  std::free(encoded);
  return bytes;
}

inline std::vector<std::uint8_t> encodeTestJpeg(int width, int height, JpegLayout layout,
                                                bool progressive, int orientation = 1,
                                                int restartRows = 0) {
  const int channels = channelsOf(layout);
  std::uint32_t noise = 12345;
  return encodeJpeg(
      width, height, JpegSettings{layout, 92, progressive, orientation, restartRows},
      [&](int y, JSAMPLE* row) {
        for (int x = 0; x < width; ++x) {
          for (int c = 0; c < channels; ++c) {
            noise = noise * 1103515245u + 12345u;
            const int shade = (x * (c + 1) * 255 / width + y * (3 - c % 3) * 255 / height) / 2;
            const int grain = static_cast<int>((noise >> 16) % 61) - 30;
            const int value = shade + grain + ((x / 7 + y / 5) % 2 == 0 ? 40 : -40);
            row[channels * x + c] = static_cast<JSAMPLE>(value < 0 ? 0 : value > 255 ? 255 : value);
          }
        }
      });
}
