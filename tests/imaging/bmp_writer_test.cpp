// Writing bitmaps as BMP files, at every depth, and the failures of writing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "imaging/toolkit.h"
#include "tests/common/platform.h"
#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// These tests write small bitmaps with writeBmpFile into a temporary folder and judge the file
// that results, not the bitmap in memory. Two tests compare the stored bytes with hand-worked
// headers, colour tables and padded rows. A parameterised test fills bitmaps with seeded random
// pixels and compares what ImageMagick decodes with the toolkit's own conversion to 32 bits, so it
// relies on copyBitmap being right. The last test writes to targets that cannot take a file and
// expects the file error code.
class BmpWriter : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // A file that cannot be opened gives an empty vector, not an error, so callers check the size
  // before they index into the result.
  static std::vector<std::uint8_t> readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The picture as ImageMagick reads it back: red, green, blue bytes, rows top first.
  static std::vector<std::uint8_t> decodedByImageMagick(const std::string& file) {
    // The single quotes keep a path with spaces as one argument. Messages on stderr are discarded,
    // so a failed conversion shows up as missing bytes and fails the caller's comparison.
    const std::string command = "convert '" + file + "' -depth 8 rgb:- 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::vector<std::uint8_t> bytes;
    if (pipe == nullptr) {
      return bytes;
    }
    std::uint8_t buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    pclose(pipe);
    return bytes;
  }

  // Members are initialised in declaration order and dir_ reads temp_, so temp_ has to stay first.
  TempDir temp_;
  fs::path dir_ = temp_.path();
};

TEST_F(BmpWriter, WritesThe8BitLayoutByteForByte) {
  ToolkitBitmap bitmap;
  // The two resolutions differ so that swapping across and down would show in the header.
  createBitmap(bitmap, 3, 2, 8, false, {2835, 1417});
  std::vector<PaletteEntry> palette(256);
  for (int i = 0; i < 256; ++i) {
    const auto b = static_cast<std::uint8_t>(i);
    // Each channel follows its own formula, so a swapped channel or shifted entry is caught: entry
    // 1 is 1, 254, 0x5B, 1. The spare byte is often non-zero, which shows that it is written out
    // and not cleared.
    palette[static_cast<std::size_t>(i)] = {b, static_cast<std::uint8_t>(255 - i),
                                            static_cast<std::uint8_t>(i ^ 0x5A),
                                            static_cast<std::uint8_t>(i & 3)};
  }
  setPalette(bitmap, palette);
  const std::uint8_t rows[2][3] = {{1, 2, 3}, {4, 5, 250}};
  for (int y = 0; y < 2; ++y) {
    std::copy(rows[y], rows[y] + 3, bitmap.row(y));
  }
  writeBmpFile(path("small.bmp"), bitmap);
  const std::vector<std::uint8_t> file = readAll(path("small.bmp"));

  const std::vector<std::uint8_t> headers = {
      'B',  'M',               // signature
      0x3E, 0x04, 0x00, 0x00,  // file size 1086 = 1078 + 2 rows of 4 bytes
      0x00, 0x00, 0x00, 0x00,  // reserved
      0x36, 0x04, 0x00, 0x00,  // pixel data at 1078 = 14 + 40 + 256 * 4
      0x28, 0x00, 0x00, 0x00,  // info header size 40
      0x03, 0x00, 0x00, 0x00,  // width 3
      0x02, 0x00, 0x00, 0x00,  // height 2, positive: bottom row first
      0x01, 0x00,              // planes 1
      0x08, 0x00,              // 8 bits per pixel
      0x00, 0x00, 0x00, 0x00,  // uncompressed
      0x08, 0x00, 0x00, 0x00,  // pixel data size 8
      0x13, 0x0B, 0x00, 0x00,  // 2835 pixels per metre across
      0x89, 0x05, 0x00, 0x00,  // 1417 down
      0x00, 0x00, 0x00, 0x00,  // colours used 0: all 256
      0x00, 0x00, 0x00, 0x00,  // important colours 0: all
  };
  // This has to stop the test on failure, because the ranges below would run past the end of a
  // shorter file.
  ASSERT_EQ(file.size(), 1086u);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 54), headers);
  for (int i = 0; i < 256; ++i) {
    const PaletteEntry& e = palette[static_cast<std::size_t>(i)];
    // Entry i fills bytes 54 + 4i up to 58 + 4i, so entry 255 ends at 1078, where the pixels
    // start.
    const std::vector<std::uint8_t> stored(file.begin() + 54 + 4 * i, file.begin() + 58 + 4 * i);
    ASSERT_EQ(stored, (std::vector<std::uint8_t>{e.blue, e.green, e.red, e.spare})) << i;
  }
  const std::vector<std::uint8_t> pixels = {
      4, 5, 250, 0,  // bottom row, padded to 4 bytes
      1, 2, 3,   0,  // top row
  };
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 1078, file.end()), pixels);
}

struct DepthCase {
  int bits;
  int width;
};

void PrintTo(const DepthCase& c, std::ostream* os) {
  *os << c.bits << " bits";
}

class BmpWriterDepth : public BmpWriter, public ::testing::WithParamInterface<DepthCase> {};

// Widths chosen so that rows need padding at every depth.
TEST_P(BmpWriterDepth, ImageMagickReadsBackThePixels) {
  QUENDREL_SKIP_ON_WINDOWS("the oracle is Debian's ImageMagick, run through a shell");
  const DepthCase& c = GetParam();
  const int height = 3;
  ToolkitBitmap bitmap;
  createBitmap(bitmap, c.width, height, c.bits, false, {});
  // A fixed seed for each depth makes a failing picture the same on every run.
  std::mt19937 random(static_cast<unsigned>(c.bits));
  for (std::uint8_t& byte : bitmap.pixels()) {
    byte = static_cast<std::uint8_t>(random());
  }
  if (c.bits <= 8) {
    // Random 8-bit pixels can hold any index, so all 256 entries need a colour.
    std::vector<PaletteEntry> palette(256);
    for (PaletteEntry& e : palette) {
      e = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
           static_cast<std::uint8_t>(random()), 0};
    }
    setPalette(bitmap, palette);
  }
  writeBmpFile(path("depth.bmp"), bitmap);

  // The expected colours through the toolkit's own conversion to 32 bits.
  ToolkitBitmap expected;
  copyBitmap(expected, bitmap, 32);
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      // The toolkit keeps 32-bit pixels as blue, green, red, alpha; reading them backwards gives
      // the red-first order that ImageMagick prints.
      const std::uint8_t* p = expected.row(y) + x * 4;
      rgb.insert(rgb.end(), {p[2], p[1], p[0]});
    }
  }
  EXPECT_EQ(decodedByImageMagick(path("depth.bmp")), rgb);
}

// Rows of 11 one-bit pixels take 2 bytes and are padded to 4, 5 bytes become 8, and 15 become 16.
// Three 32-bit pixels fill 12 bytes, already a multiple of 4.
INSTANTIATE_TEST_SUITE_P(Depths, BmpWriterDepth,
                         ::testing::Values(DepthCase{1, 11}, DepthCase{8, 5}, DepthCase{24, 5},
                                           DepthCase{32, 3}));

TEST_F(BmpWriter, A1BitFileHasATwoEntryTable) {
  ToolkitBitmap bitmap;
  // Nine pixels are one more than a byte holds, so the row takes two bytes and then two of
  // padding.
  createBitmap(bitmap, 9, 1, 1, false, {});
  const PaletteEntry colours[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  setPalette(bitmap, colours);
  bitmap.row(0)[0] = 0xA5;
  bitmap.row(0)[1] = 0x80;
  writeBmpFile(path("mask.bmp"), bitmap);
  const std::vector<std::uint8_t> file = readAll(path("mask.bmp"));
  ASSERT_EQ(file.size(), 14u + 40 + 8 + 4);
  EXPECT_EQ(file[10], 62) << "pixel data right after two table entries";
  EXPECT_EQ(file[28], 1) << "bits per pixel";
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 54, file.end()),
            (std::vector<std::uint8_t>{1, 2, 3, 0, 4, 5, 6, 0, 0xA5, 0x80, 0, 0}));
}

TEST_F(BmpWriter, FailuresAreFileErrors) {
  ToolkitBitmap bitmap;
  createBitmap(bitmap, 2, 2, 8, false, {});
  // The first target lies in a folder that does not exist, and the second is itself a folder.
  std::vector<std::string> targets{path("missing/dir/x.bmp"), dir_.string()};
  if (!kTestsOnWindows) {
    // Opening this device succeeds and only writing fails. Output this small may sit in a buffer,
    // so the error may not appear until the flush or close.
    targets.push_back("/dev/full");  // a device that refuses every write
  }
  for (const std::string& target : targets) {
    try {
      writeBmpFile(target, bitmap);
      ADD_FAILURE() << "no exception for " << target;
    } catch (const PLTextException& e) {
      EXPECT_EQ(e.code(), kToolkitErrFile) << target;
    }
  }
}

}  // namespace
