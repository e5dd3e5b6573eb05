// PNG through libpng's simplified reader, which keeps libpng's setjmp inside libpng. A palette
// picture without transparency stays 8-bit with its own palette, grey becomes 8-bit grey, colour
// 24-bit, and anything with transparency 32-bit with alpha. A caller that asks for 32 bits gets
// colour and grey pictures widened by libpng as it reads them (an opaque alpha byte added, the
// grey level repeated); a palette picture stays indices for the caller to widen.

#include <png.h>

#include <memory>

#include "decoders.h"

namespace decoders {

void decodePng(const DecodeSource& source, ToolkitBitmap& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  struct Releaser {
    png_image& image;
    ~Releaser() { png_image_free(&image); }
  } releaser{image};
  auto fail = [&image]() { throwFormat(std::string("Corrupt PNG file: ") + image.message + "."); };

  if (!png_image_begin_read_from_memory(&image, source.bytes.data(), source.bytes.size())) {
    fail();
  }
  checkPictureSize(source, image.width, image.height);

  const png_uint_32 inFormat = image.format;
  const bool alpha = (inFormat & PNG_FORMAT_FLAG_ALPHA) != 0;
  const bool colour = (inFormat & PNG_FORMAT_FLAG_COLOR) != 0;
  const bool palette = (inFormat & PNG_FORMAT_FLAG_COLORMAP) != 0;
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);

  if (palette && !alpha) {
    // Kept as indices: libpng passes a palette file's indices and entries through unchanged.
    image.format = PNG_FORMAT_BGR_COLORMAP;
    createBitmap(out, width, height, 8, false, {});
    std::vector<std::uint8_t> colormap(PNG_IMAGE_COLORMAP_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels().data(),
                               static_cast<png_int_32>(out.rowBytes()), colormap.data())) {
      fail();
    }
    std::vector<PaletteEntry> entries(256);
    for (std::size_t i = 0; i < image.colormap_entries && i < 256; ++i) {
      entries[i] = PaletteEntry{colormap[3 * i], colormap[3 * i + 1], colormap[3 * i + 2], 0};
    }
    setPalette(out, entries);
    return;
  }

  int bits = 0;
  if (alpha || source.at32) {
    image.format = PNG_FORMAT_BGRA;
    bits = 32;
  } else if (colour || palette) {
    image.format = PNG_FORMAT_BGR;
    bits = 24;
  } else {
    image.format = PNG_FORMAT_GRAY;
    bits = 8;
  }
  createBitmapForOverwrite(out, width, height, bits, alpha, {});
  if (bits == 8) {
    setGreyPalette(out);
  }
  if (!png_image_finish_read(&image, nullptr, out.pixels().data(),
                             static_cast<png_int_32>(out.rowBytes()), nullptr)) {
    fail();
  }
}

}  // namespace decoders
