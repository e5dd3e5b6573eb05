// Where libheif is loaded when the first HEIF or AVIF file is decoded: a library that cannot be
// loaded, or is not libheif, refuses each such file with a clear reason, every time, and the
// decode leaves the bitmap as it was.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "decoders.h"
#include "heif_library.h"
#include "tests/imaging/decode_test_support.h"

namespace {

struct UnusableCase {
  const char* library;
  const char* reason;  // what the message must also say
};

void PrintTo(const UnusableCase& c, std::ostream* os) {
  *os << c.library;
}

class UnusableHeifLibraryTest : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableHeifLibraryTest, RefusesTheFileWithTheReason) {
  decoders::HeifLibrary library(GetParam().library);
  const std::vector<std::uint8_t> bytes = readFixture("quad.heic");
  ToolkitBitmap bitmap;
  createBitmap(bitmap, 3, 2, 24, false, {});
  // Twice: the failure is kept, not forgotten after the first file.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      decoders::decodeHeifWith(DecodeSource{bytes}, bitmap, library);
      FAIL() << "decoded through " << GetParam().library;
    } catch (const PLTextException& error) {
      EXPECT_EQ(error.code(), kToolkitErrNoDecoder);
      EXPECT_TRUE(error.text().starts_with("HEIF support (libheif) is not installed"))
          << error.text();
      EXPECT_NE(error.text().find(GetParam().reason), std::string::npos) << error.text();
    }
  }
  EXPECT_EQ(bitmap.width(), 3);
  EXPECT_EQ(bitmap.height(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, UnusableHeifLibraryTest,
    ::testing::Values(
        // No such file anywhere the loader looks.
        UnusableCase{"libquendrel-no-such-heif.so.1", "libquendrel-no-such-heif.so.1"},
        // A library that loads but is not libheif: the first function looked up is missing.
        UnusableCase{"libc.so.6", "libc.so.6 has no heif_context_alloc"}));

}  // namespace
