// Reading BMP files back row by row: which files are accepted, and the failures.
#include "photodb/bmp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/temp_dir.h"
#include "tests/photodb/bmp_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// change edits a default BmpSpec (4 by 3 pixels, 8 bits, 256 table entries), so a case differs
// from a valid file only in the fields its lambda sets. accepted is an int because it is compared
// directly with the 1 or 0 that the open calls return.
struct AcceptanceCase {
  const char* name;
  std::function<void(BmpSpec&)> change;
  int accepted;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AcceptanceCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const AcceptanceCase& c, std::ostream* os) {
  *os << c.name;
}

class BmpAcceptanceTest : public testing::TestWithParam<AcceptanceCase> {};

TEST_P(BmpAcceptanceTest, OpensOnlyUncompressed8BitFilesWithTheInfoHeader) {
  const AcceptanceCase& c = GetParam();
  BmpSpec spec;
  c.change(spec);
  TempDir dir;
  const std::string path = dir.write("case.bmp", makeBmp(spec));
  BmpReader reader;
  EXPECT_EQ(bmpOpen(&reader, path.c_str()), c.accepted);
  if (c.accepted == 1) {
    EXPECT_GE(reader.descriptor, 0);
    EXPECT_EQ(reader.rowsRead, 0u);
  } else {
    EXPECT_EQ(reader.descriptor, -1);  // a rejected file is left closed
  }
  // Close gives 1 after a rejected open too, and leaves the reader ready to be opened again from
  // memory below.
  EXPECT_EQ(bmpClose(&reader), 1);
  // The same bytes in memory are judged as the file.
  const Bytes bytes = makeBmp(spec);
  EXPECT_EQ(bmpOpenBytes(&reader, bytes.data(), bytes.size()), c.accepted);
  // With null outputs bmpGetSize serves as a probe for whether the reader is open: 1 after an
  // accepted open, 0 after a rejected one.
  EXPECT_EQ(bmpGetSize(&reader, nullptr, nullptr), c.accepted);
  EXPECT_EQ(bmpClose(&reader), 1);
  EXPECT_EQ(bmpGetSize(&reader, nullptr, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BmpAcceptanceTest,
    testing::Values(AcceptanceCase{"valid_256_colours_offset_1078", [](BmpSpec&) {}, 1},
                    AcceptanceCase{"signature_BA", [](BmpSpec& s) { s.signature = "BA"; }, 0},
                    AcceptanceCase{"signature_MB", [](BmpSpec& s) { s.signature = "MB"; }, 0},
                    AcceptanceCase{"header_size_108", [](BmpSpec& s) { s.headerSize = 108; }, 0},
                    AcceptanceCase{"header_size_124", [](BmpSpec& s) { s.headerSize = 124; }, 0},
                    AcceptanceCase{"planes_2", [](BmpSpec& s) { s.planes = 2; }, 0},
                    AcceptanceCase{"compression_1", [](BmpSpec& s) { s.compression = 1; }, 0},
                    AcceptanceCase{"bits_1", [](BmpSpec& s) { s.bitsPerPixel = 1; }, 0},
                    AcceptanceCase{"bits_4", [](BmpSpec& s) { s.bitsPerPixel = 4; }, 0},
                    AcceptanceCase{"bits_24", [](BmpSpec& s) { s.bitsPerPixel = 24; }, 0},
                    AcceptanceCase{"colours_0_offset_1077",
                                   [](BmpSpec& s) {
                                     // Zero colours used stands for 256, so the table needs 54 + 4
                                     // * 256 = 1078 bytes. Here the pixel offset is one byte less,
                                     // which leaves no room for the last entry.
                                     s.tableEntries = 255;
                                     s.pixelOffset = 1077;
                                   },
                                   0},
                    AcceptanceCase{"colours_16",
                                   [](BmpSpec& s) {
                                     // A short table moves the pixels forward: they start at 54 +
                                     // 4 * 16 = 118.
                                     s.colorsUsed = 16;
                                     s.tableEntries = 16;
                                   },
                                   1},
                    AcceptanceCase{"colours_256",
                                   [](BmpSpec& s) {
                                     // The largest count accepted, giving the same layout as the
                                     // default case but with the count written out.
                                     s.colorsUsed = 256;
                                     s.tableEntries = 256;
                                   },
                                   1},
                    AcceptanceCase{"colours_257",
                                   [](BmpSpec& s) {
                                     // One above the limit. All 257 entries are stored and the
                                     // pixels follow at 1082, so the count alone is the reason for
                                     // the refusal.
                                     s.colorsUsed = 257;
                                     s.tableEntries = 257;
                                   },
                                   0},
                    AcceptanceCase{"colour_table_short",
                                   [](BmpSpec& s) {
                                     s.colorsUsed = 16;
                                     s.tableEntries = 16;
                                     // 16 entries take 64 bytes, so this file ends one byte before
                                     // the table does.
                                     s.cutTo = 54 + 63;
                                   },
                                   0},
                    AcceptanceCase{"width_0", [](BmpSpec& s) { s.width = 0; }, 0},
                    AcceptanceCase{"width_negative", [](BmpSpec& s) { s.width = -4; }, 0},
                    AcceptanceCase{"height_0", [](BmpSpec& s) { s.height = 0; }, 0},
                    AcceptanceCase{"height_negative_top_down", [](BmpSpec& s) { s.height = -3; },
                                   0},
                    AcceptanceCase{"width_78", [](BmpSpec& s) { s.width = 78; }, 1},
                    AcceptanceCase{"width_160", [](BmpSpec& s) { s.width = 160; }, 1},
                    AcceptanceCase{"empty_file", [](BmpSpec& s) { s.cutTo = 0; }, 0},
                    AcceptanceCase{"file_header_short", [](BmpSpec& s) { s.cutTo = 13; }, 0},
                    AcceptanceCase{"info_header_short", [](BmpSpec& s) { s.cutTo = 14 + 39; }, 0},
                    AcceptanceCase{"no_rows_at_all", [](BmpSpec& s) { s.cutTo = 1078; }, 1},
                    AcceptanceCase{"pixel_offset_beyond_the_end",
                                   [](BmpSpec& s) {
                                     // makeBmp fills up to byte 5000, adds the rows and then cuts
                                     // at 1078, so the headers and the table are whole and no
                                     // pixel is stored. Opening still succeeds: missing rows only
                                     // show when they are read.
                                     s.pixelOffset = 5000;
                                     s.cutTo = 1078;
                                   },
                                   1}),
    [](const testing::TestParamInfo<AcceptanceCase>& info) {
      // GoogleTest allows only letters, digits and underscores in these names, and they must be
      // unique within the suite.
      return std::string(info.param.name);
    });

class BmpReaderTest : public testing::Test {
 protected:
  // Opens a file built from spec; the reader stays open until the test ends.
  void open(const BmpSpec& spec) {
    const std::string path = dir_.write("picture.bmp", makeBmp(spec));
    // A fatal assertion in a helper leaves only the helper, so after a failed open the test body
    // still goes on.
    ASSERT_EQ(bmpOpen(&reader_, path.c_str()), 1);
  }
  // Runs after a failed test as well, and before dir_ is destroyed, so the file is closed by then.
  // A reader that never opened can be closed too.
  void TearDown() override { bmpClose(&reader_); }

  TempDir dir_;
  BmpReader reader_;
};

// The pixels of stored rows first .. first + count - 1.
Bytes expectedRows(std::int32_t width, std::int32_t first, std::int32_t count) {
  Bytes rows;
  for (std::int32_t r = first; r < first + count; ++r) {
    for (std::int32_t x = 0; x < width; ++x) {
      // Padding is left out, as the reader is to drop it. Values step by 3 per column and 17 per
      // row and wrap at 256: column 159 of row 0 is 478, stored as 222. A row or column read from
      // the wrong place therefore shows up.
      rows.push_back(bmpPixel(x, r));
    }
  }
  return rows;
}

TEST_F(BmpReaderTest, GetSizeGivesTheSignedSizeAndAcceptsNullOutputs) {
  BmpSpec spec;
  spec.width = 78;
  spec.height = 5;
  open(spec);
  std::int32_t width = 0;
  std::int32_t height = 0;
  EXPECT_EQ(bmpGetSize(&reader_, &width, &height), 1);
  EXPECT_EQ(width, 78);
  EXPECT_EQ(height, 5);
  EXPECT_EQ(bmpGetSize(&reader_, nullptr, nullptr), 1);
}

TEST_F(BmpReaderTest, ColoursUsedZeroIsRewrittenTo256AndTheTableRead) {
  open(BmpSpec{});
  // Bytes 32 to 35 of the info header hold the number of colours used. The file stores 0 there, so
  // the 256 seen here was put in by the reader.
  EXPECT_EQ(reader_.infoHeader[32], 0x00);
  EXPECT_EQ(reader_.infoHeader[33], 0x01);  // 256, little-endian
  EXPECT_EQ(reader_.colorTable[0], 0x30);   // entry 0 as stored: 0x00102030
  // The last entry is stored as 0x00102030 + 255 = 0x0010212F. Its low byte is 0x2F, which is 0x30
  // + 255 less the 256 carried into the next byte.
  EXPECT_EQ(reader_.colorTable[4 * 255], 0x30 + 255 - 256);
}

TEST_F(BmpReaderTest, Width78SkipsTheTwoPaddingBytesOfEveryRow) {
  BmpSpec spec;
  spec.width = 78;
  spec.height = 4;
  open(spec);
  // Rows take 80 bytes in the file but 78 in the buffer, which has no room for padding. A padding
  // byte copied by mistake would be 0xEE and shift the pixels after it.
  Bytes rows(3 * 78);
  ASSERT_EQ(bmpReadRows(&reader_, 3, rows.data()), 3u);
  EXPECT_EQ(rows, expectedRows(78, 0, 3));
  // A second call must go on after the padding of the third row, at 1078 + 3 * 80.
  Bytes last(78);
  ASSERT_EQ(bmpReadRows(&reader_, 1, last.data()), 1u);
  EXPECT_EQ(last, expectedRows(78, 3, 1));
}

TEST_F(BmpReaderTest, Width160ReadsTheWholeBatch) {
  BmpSpec spec;
  spec.width = 160;
  spec.height = 160;
  open(spec);
  // 160 is a multiple of 4, so the rows lie in the file without padding, just as they do in this
  // buffer.
  Bytes rows(160 * 160);
  ASSERT_EQ(bmpReadRows(&reader_, 160, rows.data()), 160u);
  EXPECT_EQ(rows, expectedRows(160, 0, 160));
}

TEST_F(BmpReaderTest, AskingForMoreRowsThanAreLeftGivesThoseLeftThenZero) {
  BmpSpec spec;
  spec.width = 8;
  spec.height = 3;
  open(spec);
  Bytes rows(10 * 8, 0xAA);
  EXPECT_EQ(bmpReadRows(&reader_, 2, rows.data()), 2u);
  // Refilled so that bytes left from the first read cannot pass for the result of the second.
  std::fill(rows.begin(), rows.end(), 0xAA);
  EXPECT_EQ(bmpReadRows(&reader_, 10, rows.data()), 1u);
  EXPECT_EQ(Bytes(rows.begin(), rows.begin() + 8), expectedRows(8, 2, 1));
  EXPECT_EQ(rows[8], 0xAA);  // nothing beyond the rows left was written
  EXPECT_EQ(bmpReadRows(&reader_, 1, rows.data()), 0u);
  // Counts the rows delivered, not those asked for: 2, then 1 of 10, then 0.
  EXPECT_EQ(reader_.rowsRead, 3u);
}

TEST_F(BmpReaderTest, FileCutInsidePaddedRowsGivesTheWholeRowsBeforeTheCut) {
  BmpSpec spec;
  spec.width = 78;
  spec.height = 4;
  // The cut is at byte 1278, where the third row has 40 of its 78 pixels. That row must not be
  // counted.
  spec.cutTo = 1078 + 80 * 2 + 40;  // two whole rows, then half a row
  open(spec);
  Bytes rows(4 * 78);
  EXPECT_EQ(bmpReadRows(&reader_, 4, rows.data()), 2u);
  EXPECT_EQ(Bytes(rows.begin(), rows.begin() + 2 * 78), expectedRows(78, 0, 2));
}

TEST_F(BmpReaderTest, FileCutInsideUnpaddedRowsGivesZeroForTheBatch) {
  BmpSpec spec;
  spec.width = 160;
  spec.height = 4;
  // Three whole rows and 10 bytes of the fourth are there. Unlike the padded case, the whole rows
  // are not reported when the batch asks for all four.
  spec.cutTo = 1078 + 160 * 3 + 10;
  open(spec);
  Bytes rows(4 * 160);
  EXPECT_EQ(bmpReadRows(&reader_, 4, rows.data()), 0u);  // one read: all or nothing
}

// A file read from memory gives the rows, and stops where the bytes end, exactly as on disk.
struct MemoryCase {
  const char* name;
  BmpSpec spec;
};
void PrintTo(const MemoryCase& c, std::ostream* os) {
  *os << c.name;
}

class BmpFromMemory : public testing::TestWithParam<MemoryCase> {};

TEST_P(BmpFromMemory, ReadsAsTheFile) {
  const BmpSpec& spec = GetParam().spec;
  TempDir dir;
  // Declared before the memory reader and its guard, so the bytes outlive both.
  const Bytes bytes = makeBmp(spec);
  const std::string path = dir.write("picture.bmp", bytes);
  BmpReader file;
  BmpReader memory;
  ASSERT_EQ(bmpOpen(&file, path.c_str()), 1);
  ASSERT_EQ(bmpOpenBytes(&memory, bytes.data(), bytes.size()), 1);
  BmpCloseGuard fileGuard{&file};
  BmpCloseGuard memoryGuard{&memory};
  const auto width = static_cast<std::size_t>(spec.width);
  // One reader takes all the batches in turn: a single row, several, more than any case has left,
  // and one after the end. With five rows they give 1, 2, 2 and 0.
  for (std::uint32_t batch : {1u, 2u, 100u, 1u}) {
    Bytes fromFile(batch * width, 0xAA);
    Bytes fromMemory(batch * width, 0xAA);
    const std::uint32_t rows = bmpReadRows(&file, batch, fromFile.data());
    EXPECT_EQ(bmpReadRows(&memory, batch, fromMemory.data()), rows);
    // Compares the whole buffers, so the bytes after the last row delivered must agree as well,
    // whether they were written or still hold 0xAA.
    EXPECT_EQ(fromMemory, fromFile);
  }
  EXPECT_EQ(memory.rowsRead, file.rowsRead);
}

// The defaults of -1 mean what they mean in BmpSpec: nothing cut, and the pixels right after the
// table.
BmpSpec sized(std::int32_t width, std::int32_t height, std::int64_t cutTo = -1,
              std::int64_t pixelOffset = -1) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.cutTo = cutTo;
  spec.pixelOffset = pixelOffset;
  return spec;
}

// The table ends at 1078 in every case. RowsAfterAGap leaves 122 zero bytes before its pixels at
// 1200, and RowsBeyondTheEnd puts them at 2000 in a file of 1100 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmpFromMemory,
    testing::Values(MemoryCase{"Padded", sized(78, 5)}, MemoryCase{"Whole", sized(160, 6)},
                    MemoryCase{"CutInsidePaddedRows", sized(78, 4, 1078 + 80 * 2 + 40)},
                    MemoryCase{"CutInsideUnpaddedRows", sized(160, 4, 1078 + 160 * 3 + 10)},
                    MemoryCase{"RowsAfterAGap", sized(8, 3, -1, 1200)},
                    MemoryCase{"RowsBeyondTheEnd", sized(8, 3, 1100, 2000)}),
    [](const testing::TestParamInfo<MemoryCase>& info) { return info.param.name; });

TEST_F(BmpReaderTest, RowsStartAtThePixelDataOffset) {
  BmpSpec spec;
  // Two entries end at 54 + 8 = 62, and zeros fill the gap up to 100. The first row should be 1,
  // 4, 7, 10, so a reader starting right after the table would return zeros instead.
  spec.colorsUsed = 2;
  spec.tableEntries = 2;
  spec.pixelOffset = 100;  // a gap after the table
  spec.width = 4;
  spec.height = 2;
  open(spec);
  Bytes rows(8);
  ASSERT_EQ(bmpReadRows(&reader_, 2, rows.data()), 2u);
  EXPECT_EQ(rows, expectedRows(4, 0, 2));
}

TEST(BmpReader, ClosedOrNullReadersGiveZeroAndCloseIsAlwaysOne) {
  // Never opened: a new reader must already count as closed, with no set-up call.
  BmpReader reader;
  std::uint8_t buffer[4];
  std::int32_t width = 0;
  EXPECT_EQ(bmpGetSize(&reader, &width, nullptr), 0);
  EXPECT_EQ(bmpGetSize(nullptr, &width, nullptr), 0);
  EXPECT_EQ(bmpReadRows(&reader, 1, buffer), 0u);
  EXPECT_EQ(bmpReadRows(nullptr, 1, buffer), 0u);
  EXPECT_EQ(bmpClose(&reader), 1);
  EXPECT_EQ(bmpClose(&reader), 1);
  EXPECT_EQ(bmpClose(nullptr), 1);
  EXPECT_EQ(reader.descriptor, -1);
}

TEST(BmpReader, MissingFileOrNullReaderIsNotOpened) {
  TempDir dir;
  BmpReader reader;
  EXPECT_EQ(bmpOpen(&reader, dir.file("missing.bmp").c_str()), 0);
  // A failed open leaves the reader in the closed state, so there is no descriptor to release.
  EXPECT_EQ(reader.descriptor, -1);
  EXPECT_EQ(bmpOpen(nullptr, dir.file("missing.bmp").c_str()), 0);
}

TEST(BmpReader, CloseGuardClosesOnScopeExit) {
  TempDir dir;
  const std::string path = dir.write("guarded.bmp", makeBmp(BmpSpec{}));
  BmpReader reader;
  {
    ASSERT_EQ(bmpOpen(&reader, path.c_str()), 1);
    // The guard holds a pointer, so the reader is declared outside this block: it must outlive the
    // guard and can still be examined afterwards.
    BmpCloseGuard guard{&reader};
  }
  EXPECT_EQ(reader.descriptor, -1);
}

}  // namespace
