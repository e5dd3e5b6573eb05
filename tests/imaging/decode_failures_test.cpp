// How decoding fails: unknown bytes, metafile names, unreadable paths, truncated files of every
// format, and pictures over the pixel budget, refused before anything large is allocated.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "decoders.h"
#include "imaging/toolkit.h"
#include "tests/imaging/decode_test_support.h"

namespace {

// A 3 x 2 picture that a failed decode must leave alone.
ToolkitBitmap sentinel() {
  ToolkitBitmap bitmap;
  createBitmap(bitmap, 3, 2, 24, false, {});
  bitmap.pixels()[0] = 42;
  return bitmap;
}

void expectUntouched(const ToolkitBitmap& bitmap) {
  EXPECT_EQ(bitmapSize(bitmap), (BitmapSize{3, 2}));
  EXPECT_EQ(bitmap.bitsPerPixel(), 24);
  EXPECT_EQ(bitmap.pixels()[0], 42);
}

int codeOfDecoding(const std::vector<std::uint8_t>& bytes, std::uint64_t maxPixels,
                   ToolkitBitmap& bitmap) {
  try {
    decodeImageMemory(DecodeSource{bytes, maxPixels}, bitmap);
  } catch (const PLTextException& e) {
    return e.code();
  }
  return -1;
}

int codeOfFile(const std::string& path, ToolkitBitmap& bitmap, std::string* text = nullptr) {
  try {
    decodeImageFile(path, bitmap);
  } catch (const PLTextException& e) {
    if (text != nullptr) {
      *text = e.text();
    }
    return e.code();
  }
  return -1;
}

std::vector<std::uint8_t> bytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(DecodeUnknown, BytesNoDecoderClaimsAreCode8) {
  for (const std::string_view text :
       {std::string_view("hello, world\n"), std::string_view(""), std::string_view("P7\nWIDTH 1\n"),
        std::string_view("%!PS-Adobe-3.0\n"), std::string_view("\x0A\x05\x01")}) {
    TempFile file(bytesOf(text));
    ToolkitBitmap bitmap = sentinel();
    std::string message;
    EXPECT_EQ(codeOfFile(file.path(), bitmap, &message), kToolkitErrUnknownFileType) << text;
    EXPECT_EQ(message, "Unknown file type.");
    expectUntouched(bitmap);
  }
}

TEST(DecodeUnknown, TheNameDoesNotChooseTheFormat) {
  // A PNG named .jpg is still a PNG; a PNG's bytes named .txt decode too.
  for (const char* name : {"photo.jpg", "notes.txt"}) {
    TempFile file(readFixture("palette.png"), name);
    ToolkitBitmap bitmap;
    decodeImageFile(file.path(), bitmap);
    EXPECT_EQ(bitmap.bitsPerPixel(), 8) << name;
  }
}

TEST(DecodeMetafile, APathNamingAMetafileIsRefusedWhateverItHolds) {
  for (const char* name : {"drawing.wmf", "DRAWING.EMF", "folder.Emf.d-picture", "x.WmF"}) {
    TempFile file(readFixture("palette.png"), name);
    ToolkitBitmap bitmap = sentinel();
    std::string message;
    const int code = codeOfFile(file.path(), bitmap, &message);
    EXPECT_NE(code, -1) << name;
    EXPECT_NE(message.find("metafile"), std::string::npos) << message;
    expectUntouched(bitmap);
  }
}

TEST(DecodeMetafile, AFolderNamedLikeAMetafileDoesNotMakeItsPhotosOne) {
  TempDir dir;
  for (const char* folder : {"drawings.wmf", "Old.EMF.d"}) {
    std::filesystem::create_directory(dir.path() / folder);
    const std::string path =
        dir.write(std::string(folder) + "/photo.png", readFixture("palette.png"));
    ToolkitBitmap bitmap;
    decodeImageFile(path, bitmap);
    EXPECT_EQ(bitmap.bitsPerPixel(), 8) << path;
  }
}

TEST(DecodeFile, MissingFilesAndFoldersAreFileErrors) {
  ToolkitBitmap bitmap = sentinel();
  EXPECT_EQ(codeOfFile(fixturePath("no-such-file.png"), bitmap), kToolkitErrFile);
  EXPECT_EQ(codeOfFile(fixturePath(""), bitmap), kToolkitErrFile);  // the folder itself
  expectUntouched(bitmap);
}

TEST(DecodeFile, ATiffErrorNamesTheUsersFile) {
  // The first directory's offset points past the end of the file.
  std::vector<std::uint8_t> tiff = readFixture("quad.tif");
  tiff[4] = tiff[5] = 0xFF;
  tiff[6] = tiff[7] = 0;
  TempFile file(tiff, "holiday.tif");
  ToolkitBitmap bitmap = sentinel();
  std::string message;
  EXPECT_EQ(codeOfFile(file.path(), bitmap, &message), kToolkitErrFormat);
  EXPECT_NE(message.find(file.path()), std::string::npos) << message;
  EXPECT_EQ(message.find("picture.tif"), std::string::npos) << message;
  expectUntouched(bitmap);
}

struct FixtureCase {
  const char* file;
};
void PrintTo(const FixtureCase& c, std::ostream* os) {
  *os << c.file;
}

std::string caseName(const ::testing::TestParamInfo<FixtureCase>& info) {
  std::string name = info.param.file;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) {
      ch = '_';
    }
  }
  return name;
}

const FixtureCase kEveryFormat[] = {
    {"quad.jpg"},
    {"quad_progressive.jpg"},
    {"grey.png"},
    {"rgba.png"},
    {"quad.gif"},
    {"anim.gif"},
    {"bmp1.bmp"},
    {"bmp4.bmp"},
    {"bmp8.bmp"},
    {"bmp24.bmp"},
    {"bmp32.bmp"},
    {"rle8.bmp"},
    {"os2.bmp"},
    {"quad.tif"},
    {"quad.tga"},
    {"quad_rle.tga"},
    {"quad_cmap.tga"},
    {"quad.psd"},
    {"rgba.psd"},
    {"quad.pcx"},
    {"palette.pcx"},
    {"quad.pict"},
    {"quad_direct.pict"},
    {"quad.ppm"},
    {"quad_plain.ppm"},
    {"grey.pgm"},
    {"grey16.pgm"},
    {"bilevel.pbm"},
    {"bilevel_plain.pbm"},
    {"quad.webp"},
    {"quad_lossless.webp"},
    {"quad.heic"},
    {"quad.avif"},
};

class DecodeTruncated : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(DecodeTruncated, AFileCutShortIsAnErrorAndChangesNothing) {
  const std::vector<std::uint8_t> whole = readFixture(GetParam().file);
  // Cut inside the pixel data, and inside the header.
  for (const std::size_t keep : {whole.size() / 2, std::min<std::size_t>(20, whole.size() - 1)}) {
    const std::vector<std::uint8_t> cut(whole.begin(),
                                        whole.begin() + static_cast<std::ptrdiff_t>(keep));
    ToolkitBitmap bitmap = sentinel();
    const int code = codeOfDecoding(cut, kMaxBitmapPixels, bitmap);
    EXPECT_NE(code, -1) << "kept " << keep << " of " << whole.size() << " bytes";
    EXPECT_NE(code, kToolkitErrNoMemory);
    expectUntouched(bitmap);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodeTruncated, ::testing::ValuesIn(kEveryFormat), caseName);

class DecodeOverBudget : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(DecodeOverBudget, APictureOverThePixelBudgetIsCode10) {
  // Each fixture has 64 pixels; one fewer allowed must refuse it, exactly as allowed must not.
  const std::vector<std::uint8_t> bytes = readFixture(GetParam().file);
  ToolkitBitmap bitmap = sentinel();
  EXPECT_EQ(codeOfDecoding(bytes, 63, bitmap), kToolkitErrNoMemory);
  expectUntouched(bitmap);
  EXPECT_EQ(codeOfDecoding(bytes, 64, bitmap), -1);
  EXPECT_EQ(bitmapSize(bitmap), (BitmapSize{8, 8}));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodeOverBudget, ::testing::ValuesIn(kEveryFormat), caseName);

// A caller's own size check is asked once, with the picture's size, before the picture is made;
// when it refuses, its exception ends the decode and the bitmap is left alone.
class DecodeSizeCheck : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(DecodeSizeCheck, IsAskedOnceWithThePictureSizeAndMayRefuse) {
  TempFile file(readFixture(GetParam().file));
  std::vector<BitmapSize> asked;
  const PictureSizeCheck refuse = [&asked](BitmapSize size) {
    asked.push_back(size);
    throw PLTextException(kToolkitErrArgument, "refused");
  };
  ToolkitBitmap bitmap = sentinel();
  std::string text;
  try {
    decodeImageFile(file.path(), bitmap, refuse);
  } catch (const PLTextException& e) {
    text = e.text();
  }
  EXPECT_EQ(text, "refused");
  EXPECT_EQ(asked, (std::vector<BitmapSize>{{8, 8}}));
  expectUntouched(bitmap);

  asked.clear();
  const PictureSizeCheck accept = [&asked](BitmapSize size) { asked.push_back(size); };
  decodeImageFile(file.path(), bitmap, accept);
  EXPECT_EQ(asked, (std::vector<BitmapSize>{{8, 8}}));
  EXPECT_EQ(bitmapSize(bitmap), (BitmapSize{8, 8}));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodeSizeCheck, ::testing::ValuesIn(kEveryFormat), caseName);

// Files whose headers claim more than 2^28 pixels, patched from fixtures or written out.
std::uint32_t crc32Of(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) {
      c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
  }
  return ~c;
}

std::vector<std::uint8_t> hugePng() {
  std::vector<std::uint8_t> png = readFixture("grey.png");
  // IHDR data starts at 16: width and height, big-endian; its CRC follows the 13 data bytes.
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = png[20 + i] = static_cast<std::uint8_t>((60000u >> (24 - 8 * i)) & 0xFF);
  }
  const std::uint32_t crc = crc32Of(png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) {
    png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  }
  return png;
}

std::vector<std::uint8_t> hugeJpeg() {
  std::vector<std::uint8_t> jpeg = readFixture("quad.jpg");
  // The frame header (FF C0): length, precision, then height and width, big-endian.
  for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = jpeg[i + 7] = 0xFF;
      jpeg[i + 6] = jpeg[i + 8] = 0xDC;
      break;
    }
  }
  return jpeg;
}

std::vector<std::uint8_t> hugeBmp() {
  std::vector<std::uint8_t> bmp = readFixture("bmp24.bmp");
  bmp[18] = bmp[22] = 0xA0;  // width and height 100000 (0x186A0)
  bmp[19] = bmp[23] = 0x86;
  bmp[20] = bmp[24] = 0x01;
  return bmp;
}

std::vector<std::uint8_t> hugeGif() {
  std::vector<std::uint8_t> gif = readFixture("quad.gif");
  gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;  // logical screen 65535 x 65535
  // The image descriptor (0x2C): left, top, width, height.
  for (std::size_t i = 13; i + 9 < gif.size(); ++i) {
    if (gif[i] == 0x2C && gif[i + 1] == 0 && gif[i + 2] == 0 && gif[i + 3] == 0 &&
        gif[i + 4] == 0) {
      gif[i + 5] = gif[i + 6] = gif[i + 7] = gif[i + 8] = 0xFF;
      break;
    }
  }
  return gif;
}

constexpr char kIspe[] = "ispe";

struct HugeCase {
  const char* name;
  std::vector<std::uint8_t> (*make)();
};
void PrintTo(const HugeCase& c, std::ostream* os) {
  *os << c.name;
}

const HugeCase kHuge[] = {
    {"png", hugePng},
    {"jpeg", hugeJpeg},
    {"bmp", hugeBmp},
    {"gif", hugeGif},
    {"pgm", [] { return bytesOf("P5\n70000 70000\n255\n"); }},
    {"plain_ppm", [] { return bytesOf("P3\n70000 70000\n255\n0 0 0\n"); }},
    {"pcx",
     [] {
       std::vector<std::uint8_t> pcx = readFixture("quad.pcx");
       pcx[8] = pcx[9] = pcx[10] = pcx[11] = 0xFF;  // x and y maxima 65535
       return pcx;
     }},
    {"tga",
     [] {
       std::vector<std::uint8_t> tga = readFixture("quad.tga");
       tga[12] = tga[13] = tga[14] = tga[15] = 0xFF;
       return tga;
     }},
    // Declares 8 x 8, but its grid states an output of 63487 x 63232 that libheif would allocate.
    {"heif_grid", [] { return readFixture("regressions/heif-memory-bomb.heic"); }},
    {"heif_tile",
     [] {
       // The tile's declared size (the first 'ispe', 64 x 64) made 65535 x 65535.
       std::vector<std::uint8_t> heif = readFixture("quad.heic");
       const std::size_t ispe = static_cast<std::size_t>(
           std::search(heif.begin(), heif.end(), kIspe, kIspe + 4) - heif.begin());
       for (std::size_t i = ispe + 8; i < ispe + 16 && i < heif.size(); ++i) {
         heif[i] = 0xFF;
       }
       return heif;
     }},
};

class DecodeHugeHeader : public ::testing::TestWithParam<HugeCase> {};

TEST_P(DecodeHugeHeader, IsRefusedWithCode10BeforeAnythingLargeIsAllocated) {
  TempFile file(GetParam().make());
  // In a child whose address space is capped a little above what it uses now (not under
  // AddressSanitizer, which reserves terabytes of shadow memory): a decoder that asked for the
  // claimed picture's buffer first would fail with another code or die. (Windows has neither
  // fork() nor an address-space cap; there only the decode below runs.)
  if (kTestsCanFork) {
    EXPECT_TRUE(passesInChild(
        [&] {
          ToolkitBitmap bitmap;
          return codeOfFile(file.path(), bitmap) == kToolkitErrNoMemory;
        },
        std::uint64_t{256} << 20));
  }
  ToolkitBitmap bitmap = sentinel();
  EXPECT_EQ(codeOfFile(file.path(), bitmap), kToolkitErrNoMemory);
  expectUntouched(bitmap);
}

INSTANTIATE_TEST_SUITE_P(Headers, DecodeHugeHeader, ::testing::ValuesIn(kHuge),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Inputs the fuzz targets once crashed on, named after the defect. Each must now decode or fail
// with the toolkit's exception (under the sanitizers, any undefined behaviour aborts the test).
class DecodeRegression : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(DecodeRegression, FailsCleanly) {
  const std::vector<std::uint8_t> bytes =
      readFixture(std::string("regressions/") + GetParam().file);
  ASSERT_FALSE(bytes.empty());
  ToolkitBitmap bitmap = sentinel();
  const int code = codeOfDecoding(bytes, kMaxBitmapPixels, bitmap);
  if (code != -1) {
    expectUntouched(bitmap);
  }
}

// The decoding bombs among them are replayed again, with their reasons, in decode_limits_test.cpp.
constexpr FixtureCase kRegressions[] = {{"psd-alpha-matte-out-of-range.psd"},
                                        {"heif-memory-bomb.heic"},
                                        {"jpeg_prog_sof_16384x16384_trunc.jpg"},
                                        {"jpeg_scanbomb_16384_990.jpg.xz"},
                                        {"cut_eoi.jpg"},
                                        {"gif_screen_16384x16384.gif"}};

INSTANTIATE_TEST_SUITE_P(Fuzz, DecodeRegression, ::testing::ValuesIn(kRegressions), caseName);

// The folder holds inputs and every one of them is replayed above: a kept input that is not
// listed, or a folder left empty, would otherwise test nothing without a word.
TEST(DecodeRegressions, EveryKeptInputIsReplayed) {
  std::set<std::string> kept;
  for (const auto& item : std::filesystem::directory_iterator(fixturePath("regressions"))) {
    if (item.is_regular_file() && item.path().extension() != ".md") {
      kept.insert(item.path().filename().string());
    }
  }
  std::set<std::string> replayed;
  for (const FixtureCase& regression : kRegressions) {
    replayed.insert(regression.file);
  }
  EXPECT_FALSE(kept.empty());
  EXPECT_EQ(kept, replayed);
}

}  // namespace
