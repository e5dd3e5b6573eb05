// Transparency: only a channel the file declares as alpha counts, and flattening puts the picture
// over white. Each file is written at test time by its format's own encoder (or byte by byte where
// the format is simple): a green background, transparent, with a red disc in the middle, half
// transparent where the format can say so.

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/toolkit.h"
#include "tests/imaging/decode_test_support.h"

namespace {

constexpr int kSide = 16;

// The picture every writer gets: blue, green, red, alpha per pixel, rows top first.
struct Picture {
  std::vector<std::uint8_t> bgra;
  const std::uint8_t* at(int x, int y) const { return bgra.data() + 4 * (y * kSide + x); }
};

bool inDisc(int x, int y) {
  const int dx = 2 * x + 1 - kSide;
  const int dy = 2 * y + 1 - kSide;
  return dx * dx + dy * dy <= 10 * 10;  // radius 5
}

// Green background with alpha backgroundAlpha, red disc with alpha discAlpha.
Picture picture(int backgroundAlpha, int discAlpha) {
  Picture p;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const bool disc = inDisc(x, y);
      p.bgra.insert(p.bgra.end(), {0, static_cast<std::uint8_t>(disc ? 0 : 255),
                                   static_cast<std::uint8_t>(disc ? 255 : 0),
                                   static_cast<std::uint8_t>(disc ? discAlpha : backgroundAlpha)});
    }
  }
  return p;
}

std::vector<std::uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --- Writers ---------------------------------------------------------------------------------

std::vector<std::uint8_t> pngOf(const Picture& p) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kSide;
  image.height = kSide;
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, p.bgra.data(), 0, nullptr));
  std::vector<std::uint8_t> bytes(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, p.bgra.data(), 0, nullptr));
  return bytes;
}

// A palette PNG: two entries, their alpha in a tRNS chunk.
std::vector<std::uint8_t> palettePngOf(const Picture& p) {
  std::vector<std::uint8_t> indices;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      indices.push_back(inDisc(x, y) ? 1 : 0);
    }
  }
  const std::uint8_t* background = p.at(0, 0);
  const std::uint8_t* disc = p.at(kSide / 2, kSide / 2);
  std::vector<std::uint8_t> colours(background, background + 4);
  colours.insert(colours.end(), disc, disc + 4);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kSide;
  image.height = kSide;
  image.format = PNG_FORMAT_BGRA_COLORMAP;
  image.colormap_entries = 2;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(
      png_image_write_to_memory(&image, nullptr, &size, 0, indices.data(), 0, colours.data()));
  std::vector<std::uint8_t> bytes(size);
  EXPECT_TRUE(
      png_image_write_to_memory(&image, bytes.data(), &size, 0, indices.data(), 0, colours.data()));
  return bytes;
}

std::vector<std::uint8_t> webpOf(const Picture& p) {
  std::uint8_t* encoded = nullptr;
  const std::size_t size = WebPEncodeLosslessBGRA(p.bgra.data(), kSide, kSide, 4 * kSide, &encoded);
  std::vector<std::uint8_t> bytes(encoded, encoded + size);
  WebPFree(encoded);
  return bytes;
}

// RGB or grey with one extra sample of the given kind; associated alpha stores colour multiplied
// by alpha. Grey pictures take the green byte as their level (white background, black disc).
std::vector<std::uint8_t> tiffOf(const Picture& p, bool grey, std::uint16_t kind) {
  TempDir dir;
  const std::string path = dir.file("alpha.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  EXPECT_NE(tif, nullptr);
  const int samples = grey ? 2 : 4;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kSide);
  TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
  for (int y = 0; y < kSide; ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < kSide; ++x) {
      const std::uint8_t* px = p.at(x, y);
      const int alpha = px[3];
      auto stored = [&](int colour) {
        return static_cast<std::uint8_t>(
            kind == EXTRASAMPLE_ASSOCALPHA ? (colour * alpha + 127) / 255 : colour);
      };
      if (grey) {
        row.insert(row.end(), {stored(px[1]), px[3]});
      } else {
        row.insert(row.end(), {stored(px[2]), stored(px[1]), stored(px[0]), px[3]});
      }
    }
    EXPECT_EQ(TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0), 1);
  }
  TIFFClose(tif);
  return fileBytes(path);
}

std::vector<std::uint8_t> tiffRgbUnassociated(const Picture& p) {
  return tiffOf(p, false, EXTRASAMPLE_UNASSALPHA);
}
std::vector<std::uint8_t> tiffRgbAssociated(const Picture& p) {
  return tiffOf(p, false, EXTRASAMPLE_ASSOCALPHA);
}
std::vector<std::uint8_t> tiffGreyUnassociated(const Picture& p) {
  return tiffOf(p, true, EXTRASAMPLE_UNASSALPHA);
}
std::vector<std::uint8_t> tiffGreyAssociated(const Picture& p) {
  return tiffOf(p, true, EXTRASAMPLE_ASSOCALPHA);
}

// Two colours; the background's is the transparent index when it is not opaque.
std::vector<std::uint8_t> gifOf(const Picture& p) {
  TempDir dir;
  const std::string path = dir.file("alpha.gif");
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  EXPECT_NE(gif, nullptr);
  const std::uint8_t* background = p.at(0, 0);
  const std::uint8_t* disc = p.at(kSide / 2, kSide / 2);
  const GifColorType colours[2] = {{background[2], background[1], background[0]},
                                   {disc[2], disc[1], disc[0]}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  EGifSetGifVersion(gif, true);
  EXPECT_EQ(EGifPutScreenDesc(gif, kSide, kSide, 1, 0, map), GIF_OK);
  if (background[3] == 0) {
    GraphicsControlBlock control{};
    control.TransparentColor = 0;
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension), GIF_OK);
  }
  EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr), GIF_OK);
  for (int y = 0; y < kSide; ++y) {
    std::vector<GifPixelType> row;
    for (int x = 0; x < kSide; ++x) {
      row.push_back(inDisc(x, y) ? 1 : 0);
    }
    EXPECT_EQ(EGifPutLine(gif, row.data(), kSide), GIF_OK);
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(map);
  return fileBytes(path);
}

// A 32-bit BMP. With a V4 header, bit fields and an alpha mask, the fourth byte is alpha; with
// the plain 40-byte header it is unused, and fourth gives its value whatever the picture's alpha.
std::vector<std::uint8_t> bmpOf(const Picture& p, bool alphaMask, int fourth) {
  const std::uint32_t infoSize = alphaMask ? 108 : 40;
  const std::uint32_t dataSize = 4 * kSide * kSide;
  std::vector<std::uint8_t> bmp = {'B', 'M'};
  putLe(bmp, 14 + infoSize + dataSize, 4);
  putLe(bmp, 0, 4);
  putLe(bmp, 14 + infoSize, 4);
  putLe(bmp, infoSize, 4);
  putLe(bmp, kSide, 4);
  putLe(bmp, kSide, 4);  // bottom-up
  putLe(bmp, 1, 2);
  putLe(bmp, 32, 2);
  putLe(bmp, alphaMask ? 3 : 0, 4);  // bit fields, or plain
  putLe(bmp, dataSize, 4);
  putLe(bmp, 2835, 4);
  putLe(bmp, 2835, 4);
  putLe(bmp, 0, 4);
  putLe(bmp, 0, 4);
  if (alphaMask) {
    putLe(bmp, 0x00FF0000, 4);
    putLe(bmp, 0x0000FF00, 4);
    putLe(bmp, 0x000000FF, 4);
    putLe(bmp, 0xFF000000, 4);
    putLe(bmp, 0x73524742, 4);  // 'sRGB'
    bmp.resize(14 + infoSize, 0);
  }
  for (int y = kSide - 1; y >= 0; --y) {
    for (int x = 0; x < kSide; ++x) {
      const std::uint8_t* px = p.at(x, y);
      bmp.insert(bmp.end(),
                 {px[0], px[1], px[2], static_cast<std::uint8_t>(alphaMask ? px[3] : fourth)});
    }
  }
  return bmp;
}

std::vector<std::uint8_t> bmpWithAlphaMask(const Picture& p) {
  return bmpOf(p, true, 0);
}
std::vector<std::uint8_t> bmpPlainFourthByteZero(const Picture& p) {
  return bmpOf(p, false, 0);
}
std::vector<std::uint8_t> bmpPlainFourthByteStray(const Picture& p) {
  return bmpOf(p, false, 0x40);
}

// A Photoshop file with red, green, blue and a fourth channel, uncompressed. Marked as the
// composite's transparency (a negative layer count), the composite is stored over white, as
// Photoshop stores it; unmarked, the fourth channel is a saved selection and the colours are as
// they are.
std::vector<std::uint8_t> psdOf(const Picture& p, bool transparency) {
  std::vector<std::uint8_t> psd = {'8', 'B', 'P', 'S'};
  putBe(psd, 1, 2);
  psd.resize(psd.size() + 6, 0);
  putBe(psd, 4, 2);  // channels
  putBe(psd, kSide, 4);
  putBe(psd, kSide, 4);
  putBe(psd, 8, 2);
  putBe(psd, 3, 2);  // RGB
  putBe(psd, 0, 4);  // colour mode data
  putBe(psd, 0, 4);  // image resources
  if (transparency) {
    putBe(psd, 8, 4);       // layers and masks: a layer information of 4 bytes
    putBe(psd, 4, 4);       // layer information: the count and padding
    putBe(psd, 0xFFFF, 2);  // one layer, the composite's transparency in the first extra channel
    putBe(psd, 0, 2);
  } else {
    putBe(psd, 0, 4);
  }
  putBe(psd, 0, 2);  // raw
  for (const int channel : {2, 1, 0, 3}) {
    for (int i = 0; i < kSide * kSide; ++i) {
      const std::uint8_t* px = p.bgra.data() + 4 * static_cast<std::size_t>(i);
      const int value = px[channel];
      const int alpha = px[3];
      psd.push_back(static_cast<std::uint8_t>(
          transparency && channel != 3 ? (value * alpha + 255 * (255 - alpha) + 127) / 255
                                       : value));
    }
  }
  return psd;
}

std::vector<std::uint8_t> psdWithTransparency(const Picture& p) {
  return psdOf(p, true);
}
std::vector<std::uint8_t> psdWithSelectionChannel(const Picture& p) {
  return psdOf(p, false);
}

// HEIC or AVIF through libheif's encoder, lossless where it can; empty when this libheif has no
// encoder for the format.
std::vector<std::uint8_t> heifOf(const Picture& p, heif_compression_format format) {
  if (!heif_have_encoder_for_format(format)) {
    return {};
  }
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_context_get_encoder_for_format(context, format, &encoder);
  heif_encoder_set_lossless(encoder, 1);
  heif_image* image = nullptr;
  heif_image_create(kSide, kSide, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image);
  heif_image_add_plane(image, heif_channel_interleaved, kSide, kSide, 8);
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const std::uint8_t* px = p.at(x, y);
      std::uint8_t* to = plane + y * stride + 4 * x;
      to[0] = px[2];
      to[1] = px[1];
      to[2] = px[0];
      to[3] = px[3];
    }
  }
  heif_context_encode_image(context, image, encoder, nullptr, nullptr);
  TempDir dir;
  const std::string path = dir.file("alpha.heif");
  heif_context_write_to_file(context, path.c_str());
  heif_image_release(image);
  heif_encoder_release(encoder);
  heif_context_free(context);
  return fileBytes(path);
}

std::vector<std::uint8_t> heicOf(const Picture& p) {
  return heifOf(p, heif_compression_HEVC);
}
std::vector<std::uint8_t> avifOf(const Picture& p) {
  return heifOf(p, heif_compression_AV1);
}

// --- The table -------------------------------------------------------------------------------

struct AlphaCase {
  const char* name;
  std::vector<std::uint8_t> (*write)(const Picture&);
  int discAlpha;       // the most the format can say about the disc: 128, or 255 (GIF)
  bool grey;           // stored as grey levels: white background, black disc
  int tolerance;       // for lossy encoders
  bool alphaDeclared;  // false: the file's fourth byte is no alpha channel
};
void PrintTo(const AlphaCase& c, std::ostream* os) {
  *os << c.name;
}

struct Colour {
  int blue;
  int green;
  int red;
};

// The nearest integer to the colour over white, computed in floating point here.
int overWhite(int colour, int alpha) {
  return static_cast<int>(std::lround((colour * alpha + 255.0 * (255 - alpha)) / 255.0));
}

Colour colourOf(const ToolkitBitmap& bitmap, int x, int y) {
  const Bgra px = pixelAt(bitmap, x, y);
  return {px.b, px.g, px.r};
}

void expectNear(Colour actual, Colour expected, int tolerance, const char* where) {
  EXPECT_NEAR(actual.blue, expected.blue, tolerance) << where;
  EXPECT_NEAR(actual.green, expected.green, tolerance) << where;
  EXPECT_NEAR(actual.red, expected.red, tolerance) << where;
}

class Transparency : public ::testing::TestWithParam<AlphaCase> {
 protected:
  // Decoded at 32 bits and flattened, as a photo is taken from a file.
  ToolkitBitmap flattened(const Picture& p) {
    const std::vector<std::uint8_t> bytes = GetParam().write(p);
    if (bytes.empty()) {
      return {};
    }
    TempFile file(bytes);
    ToolkitBitmap bitmap;
    decodeImageFileAt32(file.path(), bitmap, PictureSizeCheck());
    flattenOntoWhite(bitmap);
    EXPECT_FALSE(bitmap.hasAlpha());
    return bitmap;
  }
};

TEST_P(Transparency, TheBackgroundComesOutWhiteAndTheHalfTransparentDiscPink) {
  const AlphaCase& c = GetParam();
  const ToolkitBitmap bitmap = flattened(picture(0, c.discAlpha));
  if (bitmap.empty()) {
    GTEST_SKIP() << "no encoder for " << c.name;
  }
  ASSERT_EQ(bitmapSize(bitmap), (BitmapSize{kSide, kSide}));
  const int discRed = c.grey ? 0 : 255;
  const int discOther = 0;
  if (c.alphaDeclared) {
    expectNear(colourOf(bitmap, 0, 0), {255, 255, 255}, c.tolerance, "background");
    expectNear(colourOf(bitmap, kSide / 2, kSide / 2),
               {overWhite(discOther, c.discAlpha), overWhite(discOther, c.discAlpha),
                overWhite(discRed, c.discAlpha)},
               c.tolerance, "disc");
  } else {
    // Not alpha: the colours as stored, whatever the fourth byte says.
    expectNear(colourOf(bitmap, 0, 0), {0, 255, 0}, 0, "background");
    expectNear(colourOf(bitmap, kSide / 2, kSide / 2), {0, 0, 255}, 0, "disc");
  }
}

TEST_P(Transparency, AnOpaquePictureKeepsItsBytes) {
  const AlphaCase& c = GetParam();
  const std::vector<std::uint8_t> bytes = c.write(picture(255, 255));
  if (bytes.empty()) {
    GTEST_SKIP() << "no encoder for " << c.name;
  }
  TempFile file(bytes);
  ToolkitBitmap decoded;
  decodeImageFileAt32(file.path(), decoded, PictureSizeCheck());
  ToolkitBitmap flat;
  copyBitmap(flat, decoded, 0);
  flattenOntoWhite(flat);
  EXPECT_TRUE(std::ranges::equal(flat.pixels(), decoded.pixels()));
  const Colour green = c.grey ? Colour{255, 255, 255} : Colour{0, 255, 0};
  const Colour red = c.grey ? Colour{0, 0, 0} : Colour{0, 0, 255};
  expectNear(colourOf(flat, 0, 0), green, c.tolerance, "background");
  expectNear(colourOf(flat, kSide / 2, kSide / 2), red, c.tolerance, "disc");
}

const AlphaCase kAlphaCases[] = {
    {"png", pngOf, 128, false, 0, true},
    {"png_palette_trns", palettePngOf, 128, false, 0, true},
    {"webp", webpOf, 128, false, 0, true},
    {"tiff_unassociated", tiffRgbUnassociated, 128, false, 0, true},
    {"tiff_associated", tiffRgbAssociated, 128, false, 0, true},
    {"tiff_grey_unassociated", tiffGreyUnassociated, 128, true, 0, true},
    {"tiff_grey_associated", tiffGreyAssociated, 128, true, 0, true},
    {"gif_transparent_index", gifOf, 255, false, 0, true},
    {"bmp_alpha_mask", bmpWithAlphaMask, 128, false, 0, true},
    {"bmp_plain_fourth_byte_zero", bmpPlainFourthByteZero, 128, false, 0, false},
    {"bmp_plain_fourth_byte_stray", bmpPlainFourthByteStray, 128, false, 0, false},
    {"psd_transparency", psdWithTransparency, 128, false, 0, true},
    {"psd_selection_channel", psdWithSelectionChannel, 128, false, 0, false},
    {"heic", heicOf, 128, false, 8, true},
    {"avif", avifOf, 128, false, 8, true},
};

INSTANTIATE_TEST_SUITE_P(Formats, Transparency, ::testing::ValuesIn(kAlphaCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- flattenOntoWhite itself -------------------------------------------------------------------

TEST(FlattenOntoWhite, RoundsEachByteToTheNearestIntegerForEveryColourAndAlpha) {
  ToolkitBitmap bitmap;
  createBitmap(bitmap, 256, 256, 32, true, {});
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      std::uint8_t* px = bitmap.row(y) + 4 * x;
      px[0] = static_cast<std::uint8_t>(x);
      px[1] = static_cast<std::uint8_t>(255 - x);
      px[2] = static_cast<std::uint8_t>(x / 2);
      px[3] = static_cast<std::uint8_t>(y);
    }
  }
  flattenOntoWhite(bitmap);
  EXPECT_FALSE(bitmap.hasAlpha());
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const Bgra px = pixelAt(bitmap, x, y);
      ASSERT_EQ(px.b, overWhite(x, y)) << x << "," << y;
      ASSERT_EQ(px.g, overWhite(255 - x, y)) << x << "," << y;
      ASSERT_EQ(px.r, overWhite(x / 2, y)) << x << "," << y;
      ASSERT_EQ(px.a, 255);
    }
  }
}

TEST(FlattenOntoWhite, LeavesABitmapWithoutAlphaExactlyAsItIs) {
  // A 32-bit bitmap whose fourth bytes are not alpha, and a 24-bit one.
  for (const int bits : {32, 24}) {
    ToolkitBitmap bitmap;
    createBitmap(bitmap, 5, 3, bits, false, {});
    for (std::size_t i = 0; i < bitmap.pixels().size(); ++i) {
      bitmap.pixels()[i] = static_cast<std::uint8_t>(i * 37);
    }
    ToolkitBitmap before;
    copyBitmap(before, bitmap, 0);
    flattenOntoWhite(bitmap);
    EXPECT_TRUE(std::ranges::equal(bitmap.pixels(), before.pixels())) << bits;
  }
}

}  // namespace
