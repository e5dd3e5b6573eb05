// Files built to cost a decoder gigabytes or minutes, and JPEGs whose data is cut or damaged: each
// is refused with its reason before anything large is allocated, while the slightly odd files
// real cameras write still decode.

#include <gtest/gtest.h>
#include <tiffio.h>
#ifdef QUENDREL_HAVE_LZMA
#include <lzma.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "decoders.h"
#include "imaging/toolkit.h"
#include "tests/imaging/decode_test_support.h"

namespace {

// The outcome of one decode: the exception's code and text, or code -1 when it succeeded.
struct Outcome {
  int code = -1;
  std::string text;
};

Outcome decodeBytes(const std::vector<std::uint8_t>& bytes, const PictureSizeCheck& acceptSize) {
  ToolkitBitmap bitmap;
  try {
    decodeImageMemory(DecodeSource{bytes, kMaxBitmapPixels, &acceptSize, true}, bitmap);
  } catch (const PLTextException& e) {
    return {e.code(), e.text()};
  }
  return {};
}

#ifdef QUENDREL_HAVE_LZMA
std::vector<std::uint8_t> unpackXz(const std::vector<std::uint8_t>& packed) {
  std::vector<std::uint8_t> bytes(std::size_t{8} << 20);
  std::uint64_t memoryLimit = UINT64_MAX;
  std::size_t in = 0;
  std::size_t out = 0;
  const lzma_ret result =
      lzma_stream_buffer_decode(&memoryLimit, 0, nullptr, packed.data(), &in, packed.size(),
                                bytes.data(), &out, bytes.size());
  EXPECT_EQ(result, LZMA_OK);
  bytes.resize(out);
  return bytes;
}
#endif

// The caller's own limit, as a memory budget gives it: pictures above 64 megapixels are refused.
void refuseAbove64Megapixels(BitmapSize size) {
  if (std::uint64_t(size.width) * std::uint64_t(size.height) > (std::uint64_t{1} << 26)) {
    throw PLTextException(kToolkitErrNoMemory, "Not enough memory for this picture.");
  }
}

struct BombCase {
  const char* file;  // in regressions/
  bool packed;       // kept xz-compressed
  bool callerLimit;  // decoded with refuseAbove64Megapixels
  int code;
  const char* text;
};
void PrintTo(const BombCase& c, std::ostream* os) {
  *os << c.file;
}

class DecodeBomb : public ::testing::TestWithParam<BombCase> {};

// Decoded in a child whose address space is capped 256 MB above what it uses already (not under
// AddressSanitizer, which reserves terabytes of shadow memory): a decoder that allocated for the
// picture first would fail there with another outcome. Windows has neither fork() nor such a cap;
// there the decode runs uncapped.
TEST_P(DecodeBomb, IsRefusedWithItsReasonWithinAFewHundredMegabytes) {
  const BombCase& c = GetParam();
  std::vector<std::uint8_t> bytes = readFixture(std::string("regressions/") + c.file);
  if (c.packed) {
#ifdef QUENDREL_HAVE_LZMA
    bytes = unpackXz(bytes);
#else
    GTEST_SKIP() << "built without liblzma";
#endif
  }
  ASSERT_FALSE(bytes.empty());
  const PictureSizeCheck acceptSize =
      c.callerLimit ? PictureSizeCheck(refuseAbove64Megapixels) : PictureSizeCheck();
  if (kCanCapAddressSpace) {
    EXPECT_TRUE(passesInChild(
        [&] {
          const Outcome outcome = decodeBytes(bytes, acceptSize);
          return outcome.code == c.code && outcome.text == c.text;
        },
        std::uint64_t{256} << 20));
  }
  const Outcome outcome = decodeBytes(bytes, acceptSize);
  EXPECT_EQ(outcome.code, c.code);
  EXPECT_EQ(outcome.text, c.text);
}

constexpr BombCase kBombs[] = {
    // A progressive 16384 × 16384 whose scans stop at a marker after a few bytes each.
    {"jpeg_prog_sof_16384x16384_trunc.jpg", false, false, kToolkitErrFormat,
     "JPEG file is truncated."},
    // 990 repeats of one scan over a 16384 × 16384 picture.
    {"jpeg_scanbomb_16384_990.jpg.xz", true, false, kToolkitErrFormat,
     "Picture too complex to decode."},
    // A photo cut in half with an end marker appended.
    {"cut_eoi.jpg", false, false, kToolkitErrFormat,
     "Corrupt JPEG file: Corrupt JPEG data: premature end of data segment."},
    // A 1 × 1 frame on a 16384 × 16384 screen: the screen is the picture, and the caller's limit
    // is asked before it is made.
    {"gif_screen_16384x16384.gif", false, true, kToolkitErrNoMemory,
     "Not enough memory for this picture."},
    // A grid declaring 63487 × 63232.
    {"heif-memory-bomb.heic", false, false, kToolkitErrNoMemory, "Picture too large."},
};

INSTANTIATE_TEST_SUITE_P(
    Regressions, DecodeBomb, ::testing::ValuesIn(kBombs), [](const auto& info) {
      std::string name = info.param.file;
      std::replace_if(
          name.begin(), name.end(),
          [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
      return name;
    });

// --- JPEG data that is cut, stops early, or carries stray bytes ----------------------------------

// Where the marker code (the byte after 0xFF) first occurs at or after from.
std::size_t findMarker(const std::vector<std::uint8_t>& jpeg, std::uint8_t code,
                       std::size_t from = 2) {
  for (std::size_t i = from; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == code) {
      return i;
    }
  }
  ADD_FAILURE() << "no marker " << int(code);
  return jpeg.size();
}

std::size_t firstScanData(const std::vector<std::uint8_t>& jpeg) {
  const std::size_t sos = findMarker(jpeg, 0xDA);
  return sos + 2 + (std::size_t{jpeg[sos + 2]} << 8 | jpeg[sos + 3]);
}

const std::vector<std::uint8_t> kEndOfImage = {0xFF, 0xD9};

std::vector<std::uint8_t> cutInHalfWithEnd(std::vector<std::uint8_t> jpeg) {
  jpeg.resize(jpeg.size() / 2);
  jpeg.insert(jpeg.end(), kEndOfImage.begin(), kEndOfImage.end());
  return jpeg;
}

std::vector<std::uint8_t> cutInHalf(std::vector<std::uint8_t> jpeg) {
  jpeg.resize(jpeg.size() / 2);
  return jpeg;
}

// The first scan's header is followed at once by the end of the picture. (A progressive file cut
// between two scans cannot be told from one whose encoder left out the bands that are zero: it is
// taken as it is.)
std::vector<std::uint8_t> firstScanStopsAtEnd(std::vector<std::uint8_t> jpeg) {
  jpeg.resize(firstScanData(jpeg));
  jpeg.insert(jpeg.end(), kEndOfImage.begin(), kEndOfImage.end());
  return jpeg;
}

// Garbage between two segments, as some cameras write before a marker.
std::vector<std::uint8_t> strayBytesBeforeAMarker(std::vector<std::uint8_t> jpeg) {
  const std::size_t at = findMarker(jpeg, 0xC4);
  const std::vector<std::uint8_t> stray = {0x00, 0x11, 0x22, 0x33};
  jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), stray.begin(), stray.end());
  return jpeg;
}

// The same between the last scan and the end of the picture.
std::vector<std::uint8_t> strayBytesBeforeTheEnd(std::vector<std::uint8_t> jpeg) {
  const std::vector<std::uint8_t> stray = {0x12, 0x34, 0x56};
  jpeg.insert(jpeg.end() - 2, stray.begin(), stray.end());
  return jpeg;
}

struct DamageCase {
  const char* name;
  const char* fixture;
  std::vector<std::uint8_t> (*damage)(std::vector<std::uint8_t>);
  bool decodes;  // to the same pixels as the undamaged file
};
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name << " (" << c.fixture << ")";
}

class DecodeDamagedJpeg : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DecodeDamagedJpeg, IsRefusedOnlyWhenPartOfThePictureWouldBeMadeUp) {
  const DamageCase& c = GetParam();
  const std::vector<std::uint8_t> original = readFixture(c.fixture);
  const Outcome damaged = decodeBytes(c.damage(original), PictureSizeCheck());
  if (!c.decodes) {
    EXPECT_EQ(damaged.code, kToolkitErrFormat) << damaged.text;
    return;
  }
  ASSERT_EQ(damaged.code, -1) << damaged.text;
  ToolkitBitmap expected;
  ToolkitBitmap actual;
  decodeImageMemory(DecodeSource{original, kMaxBitmapPixels, nullptr, true}, expected);
  decodeImageMemory(DecodeSource{c.damage(original), kMaxBitmapPixels, nullptr, true}, actual);
  EXPECT_TRUE(std::ranges::equal(expected.pixels(), actual.pixels()));
}

const DamageCase kDamage[] = {
    {"cut_in_half_with_end", "photo420.jpg", cutInHalfWithEnd, false},
    {"cut_in_half_with_end", "quad_progressive.jpg", cutInHalfWithEnd, false},
    {"cut_in_half", "photo420.jpg", cutInHalf, false},
    {"first_scan_stops_at_end", "photo420.jpg", firstScanStopsAtEnd, false},
    {"first_scan_stops_at_end", "quad_progressive.jpg", firstScanStopsAtEnd, false},
    {"stray_bytes_before_a_marker", "photo420.jpg", strayBytesBeforeAMarker, true},
    {"stray_bytes_before_the_end", "photo420.jpg", strayBytesBeforeTheEnd, true},
    {"stray_bytes_before_the_end", "quad_progressive.jpg", strayBytesBeforeTheEnd, true},
};

INSTANTIATE_TEST_SUITE_P(Jpeg, DecodeDamagedJpeg, ::testing::ValuesIn(kDamage),
                         [](const auto& info) {
                           std::string name =
                               std::string(info.param.name) + "_" + info.param.fixture;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// --- The JPEG scan budget ----------------------------------------------------------------------

// A progressive JPEG's structure, without pixels worth decoding: a frame of side × side with
// `components` components at full resolution and `scans` AC scans of the first, each with one
// byte of data. Enough for the marker walk, which reads no entropy data of AC scans.
std::vector<std::uint8_t> progressiveScans(int side, int components, int scans) {
  std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC2};
  putBe(jpeg, 8 + 3 * static_cast<std::uint64_t>(components), 2);
  jpeg.push_back(8);
  putBe(jpeg, static_cast<std::uint64_t>(side), 2);
  putBe(jpeg, static_cast<std::uint64_t>(side), 2);
  jpeg.push_back(static_cast<std::uint8_t>(components));
  for (int c = 1; c <= components; ++c) {
    jpeg.insert(jpeg.end(), {static_cast<std::uint8_t>(c), 0x11, 0x00});
  }
  for (int i = 0; i < scans; ++i) {
    // SOS: one component (id 1, tables 0/0), spectral 1 to 63, approximation 0.
    jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F, 0x00, 0x00});
  }
  jpeg.insert(jpeg.end(), kEndOfImage.begin(), kEndOfImage.end());
  return jpeg;
}

struct BudgetCase {
  int side;
  int components;
  int scans;
  bool refused;
};
void PrintTo(const BudgetCase& c, std::ostream* os) {
  *os << c.side << "² in " << c.components << " components with " << c.scans << " scans";
}

class JpegScanBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(JpegScanBudget, RefusesWorkBeyondTheBudgetBeforeDecoding) {
  const BudgetCase& c = GetParam();
  const std::vector<std::uint8_t> jpeg = progressiveScans(c.side, c.components, c.scans);
  if (c.refused) {
    try {
      decoders::checkJpegScans(jpeg);
      ADD_FAILURE() << "accepted";
    } catch (const PLTextException& e) {
      EXPECT_EQ(e.code(), kToolkitErrFormat);
      EXPECT_EQ(e.text(), "Picture too complex to decode.");
    }
  } else {
    EXPECT_NO_THROW(decoders::checkJpegScans(jpeg));
  }
}

// A 16384² component is 2048² blocks, 2^22 a scan: 32 scans make 2^27 block visits, the budget,
// however many components the frame has (libjpeg takes up to 10). A small picture is held to
// 1000 scans, whatever they cost: 2048² at 2^16 blocks a scan stays well within, 4096² at 2^18
// makes 2^28 in all.
constexpr BudgetCase kBudget[] = {
    {16384, 1, 32, false}, {16384, 1, 33, true}, {16384, 3, 33, true},   {16384, 5, 33, true},
    {8, 1, 1000, false},   {8, 1, 1001, true},   {2048, 1, 1000, false}, {4096, 1, 1000, true},
};

INSTANTIATE_TEST_SUITE_P(Jpeg, JpegScanBudget, ::testing::ValuesIn(kBudget));

// --- JPEG strips in TIFF
// --------------------------------------------------------------------------

// A 16 × 16 RGB TIFF in JPEG compression, in one strip: libtiff's encoder, or, with strip given,
// those bytes written raw as the strip.
std::vector<std::uint8_t> jpegTiff(const std::vector<std::uint8_t>* strip) {
  TempDir dir;
  const std::string path = dir.file("jpeg.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  EXPECT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 16);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  if (strip != nullptr) {
    EXPECT_GT(TIFFWriteRawStrip(tif, 0, const_cast<std::uint8_t*>(strip->data()),
                                static_cast<tmsize_t>(strip->size())),
              0);
  } else {
    std::vector<std::uint8_t> row(3 * 16, 0x80);
    for (std::uint32_t y = 0; y < 16; ++y) {
      EXPECT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
    }
  }
  TIFFClose(tif);
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TiffJpegStrips, AreHeldToTheJpegScanBudget) {
  // The strip declares 16384² and repeats its scan past the budget: refused before libjpeg sees it.
  const std::vector<std::uint8_t> bomb = progressiveScans(16384, 1, 33);
  const Outcome refused = decodeBytes(jpegTiff(&bomb), PictureSizeCheck());
  EXPECT_EQ(refused.code, kToolkitErrFormat);
  EXPECT_EQ(refused.text, "Picture too complex to decode.");
  // A strip libtiff's own encoder wrote decodes.
  const Outcome decoded = decodeBytes(jpegTiff(nullptr), PictureSizeCheck());
  EXPECT_EQ(decoded.code, -1) << decoded.text;
}

// --- HEIF grids
// -----------------------------------------------------------------------------------

// heif-memory-bomb.heic with its tile (item 1) declaring 16384 × 16384 and its grid (item 2) made
// of that tile named `references` times. Byte positions are those of the kept file.
std::vector<std::uint8_t> gridOfOneTileNamed(unsigned references) {
  std::vector<std::uint8_t> heif = readFixture("regressions/heif-memory-bomb.heic");
  auto at = [&](std::size_t i) {
    return std::uint32_t{heif[i]} << 24 | std::uint32_t{heif[i + 1]} << 16 |
           std::uint32_t{heif[i + 2]} << 8 | heif[i + 3];
  };
  auto set = [&](std::size_t i, std::uint32_t value) {
    std::vector<std::uint8_t> bytes;
    putBe(bytes, value, 4);
    std::copy(bytes.begin(), bytes.end(), heif.begin() + static_cast<std::ptrdiff_t>(i));
  };
  // 'meta' at 28, its 'iref' at 428 holding one 14-byte 'dimg' at 440 (from 2, 1 reference, 1);
  // the tile's 'ispe' at 346 (width at 358, height at 362); in 'iloc', the tile's base offset at
  // 125, into 'mdat'.
  EXPECT_EQ(at(32), 0x6D657461u);   // meta
  EXPECT_EQ(at(432), 0x69726566u);  // iref
  EXPECT_EQ(at(444), 0x64696D67u);  // dimg
  EXPECT_EQ(at(350), 0x69737065u);  // ispe
  EXPECT_EQ(at(125), 0x1CEu);
  set(358, 16384);
  set(362, 16384);
  const std::uint32_t grown = 2 * (references - 1);
  std::vector<std::uint8_t> dimg;
  putBe(dimg, 14 + grown, 4);
  dimg.insert(dimg.end(), {'d', 'i', 'm', 'g', 0, 2});
  putBe(dimg, references, 2);
  for (unsigned i = 0; i < references; ++i) {
    putBe(dimg, 1, 2);
  }
  heif.erase(heif.begin() + 440, heif.begin() + 454);
  heif.insert(heif.begin() + 440, dimg.begin(), dimg.end());
  set(28, at(28) + grown);
  set(428, at(428) + grown);
  set(125, at(125) + grown);
  return heif;
}

struct GridCase {
  unsigned references;
  bool tooComplex;
};
void PrintTo(const GridCase& c, std::ostream* os) {
  *os << c.references << " references";
}

class HeifGridWork : public ::testing::TestWithParam<GridCase> {};

TEST_P(HeifGridWork, PartsDeclaringMoreThanACodedPictureAreRefused) {
  // The pixel budget's coded picture is twice the budget: two tiles of the whole budget pass this
  // check (and are refused later for the grid's own size), three do not.
  const GridCase& c = GetParam();
  const std::vector<std::uint8_t> heif = gridOfOneTileNamed(c.references);
  std::string text;
  try {
    decoders::checkHeifInnerSizes(heif, std::uint64_t{16384} * 16384);
  } catch (const PLTextException& e) {
    text = e.text();
  }
  EXPECT_EQ(text == "Picture too complex to decode.", c.tooComplex) << text;
}

INSTANTIATE_TEST_SUITE_P(Heif, HeifGridWork,
                         ::testing::Values(GridCase{1, false}, GridCase{2, false},
                                           GridCase{3, true}, GridCase{60000, true}));

}  // namespace
