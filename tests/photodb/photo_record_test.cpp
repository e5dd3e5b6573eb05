// Photo records: lengths, the bitmap header in file order, packed pixels and record ids.
#include "photodb/photo_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/memory.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A record of side × side pixels as the save step builds it: header in host order, converted.
Bytes recordHeaderInFileOrder(std::uint16_t side) {
  // The buffer has the full record length, though only the header is compared, so the in-place
  // conversion runs on a buffer as large as a real record of that side.
  Bytes record(photoRecordLength(side), 0);
  const BitmapHeader header = photoBitmapHeader(side);
  std::memcpy(record.data(), &header, sizeof header);
  bitmapHeaderToFileOrder(record.data());
  // Pixels and padding are cut off here, which leaves the 16 header bytes that the expected tables
  // below spell out.
  return Bytes(record.begin(), record.begin() + kBitmapHeaderSize);
}

// 160 is 0x00A0, so the zero byte must come first. A little-endian host holds it as A0 00, and a
// field left unconverted would show up as a mismatch.
TEST(PhotoRecord, HeaderOfA160Record) {
  const Bytes expected = {
      0x00, 0xA0,  // width 160
      0x00, 0xA0,  // height 160
      0x00, 0xA0,  // rowBytes 160: one byte per pixel, no gaps
      0x00, 0x00,  // flags: none (no colour table of its own)
      0x08,        // pixelSize 8
      0x02,        // version 2
      0x00, 0x00,  // nextDepthOffset
      0x00,        // transparentIndex
      0x00,        // compressionType: none
      0x00, 0x00,  // reserved
  };
  EXPECT_EQ(recordHeaderInFileOrder(160), expected);
}

// 78 is not a multiple of four, yet rowBytes stays 78. Rows are stored without padding, and only
// the record as a whole is rounded up.
TEST(PhotoRecord, HeaderOfA78Record) {
  const Bytes expected = {
      0x00, 0x4E,  // width 78
      0x00, 0x4E,  // height 78
      0x00, 0x4E,  // rowBytes 78
      0x00, 0x00,  // flags
      0x08,        // pixelSize 8
      0x02,        // version 2
      0x00, 0x00,  // nextDepthOffset
      0x00,        // transparentIndex
      0x00,        // compressionType
      0x00, 0x00,  // reserved
  };
  EXPECT_EQ(recordHeaderInFileOrder(78), expected);
}

TEST(PhotoRecord, LengthsAreHeaderPlusPixelsRoundedToFour) {
  // 16 + 160 × 160 = 25616 and 16 + 78 × 78 = 6100. Both are already multiples of 4, so the two
  // small sides below are what exercise the rounding.
  EXPECT_EQ(kPhotoPictureRecordLength, 25616u);
  EXPECT_EQ(kPhotoThumbnailRecordLength, 6100u);
  EXPECT_EQ(photoRecordLength(1), 20u);  // 17 brought up to a multiple of 4
  EXPECT_EQ(photoRecordLength(3), 28u);  // 25 -> 28
  EXPECT_EQ(kPhotoRecordType, 0x54626D70u);
}

TEST(BitmapHeaderToFileOrder, ColourTableFlagIsWrittenAs4000AndItsCountConverted) {
  BitmapHeader header = photoBitmapHeader(2);
  setBitmapFlag(header, kBitmapFlagColorTable);
  // In host order the flag sits in bit 1 of the first flags byte. Conversion mirrors the bits of
  // that byte, so 0x02 becomes the 0x40 expected at record[6].
  EXPECT_EQ(header.flags[0], 0x02);
  header.nextDepthOffset = 0x0102;
  // 16 header bytes plus the two-byte entry count, which the conversion also rewrites when the
  // colour table flag is set.
  std::uint8_t record[18] = {};
  std::memcpy(record, &header, sizeof header);
  const std::uint16_t colorCount = 0x0100;
  std::memcpy(record + 16, &colorCount, 2);
  bitmapHeaderToFileOrder(record);
  EXPECT_EQ(record[6], 0x40);  // flags
  EXPECT_EQ(record[7], 0x00);
  EXPECT_EQ(record[10], 0x01);  // nextDepthOffset
  EXPECT_EQ(record[11], 0x02);
  EXPECT_EQ(record[16], 0x01);  // the colour table's entry count, big-endian
  EXPECT_EQ(record[17], 0x00);
}

// Flag 9, for example, is 0x02 in flags[1]. Mirrored within its byte it becomes 0x40, so the word
// is 0x0040, which is bit 6 = 15 - 9. The two bytes keep their places.
TEST(BitmapHeaderToFileOrder, FlagKBecomesBit15MinusKOfTheWord) {
  for (int flag = 0; flag < 16; ++flag) {
    BitmapHeader header{};
    header.flags[flag / 8] = static_cast<std::uint8_t>(1u << (flag % 8));
    // Flag 1 is the colour table flag, so that pass of the loop also converts the word at offset
    // 16. The two extra bytes keep this inside the buffer.
    std::uint8_t record[18] = {};
    std::memcpy(record, &header, sizeof header);
    bitmapHeaderToFileOrder(record);
    const unsigned word = (unsigned{record[6]} << 8) | record[7];
    EXPECT_EQ(word, 1u << (15 - flag)) << "flag " << flag;
  }
}

TEST(BitmapHeaderToFileOrder, WithoutTheFlagTheWordAfterTheHeaderIsUntouched) {
  Bytes record(20, 0);
  const BitmapHeader header = photoBitmapHeader(1);
  std::memcpy(record.data(), &header, sizeof header);
  // Byte 16 is the only pixel of a 1 × 1 record and byte 17 is padding. The two values differ so
  // that a swap, which would corrupt pixel data, could not go unnoticed.
  record[16] = 0x34;
  record[17] = 0x12;
  bitmapHeaderToFileOrder(record.data());
  EXPECT_EQ(record[16], 0x34);
  EXPECT_EQ(record[17], 0x12);
}

TEST(ReverseBits, ReversesTheBitOrder) {
  EXPECT_EQ(reverseBits(0x01), 0x80);
  EXPECT_EQ(reverseBits(0x02), 0x40);
  EXPECT_EQ(reverseBits(0x03), 0xC0);
  EXPECT_EQ(reverseBits(0xF0), 0x0F);
  EXPECT_EQ(reverseBits(0xA5), 0xA5);
  // All 256 values are checked: reversing twice gives the byte back, and bit n must land at bit 7
  // - n.
  for (unsigned i = 0; i < 256; ++i) {
    const auto byte = static_cast<std::uint8_t>(i);
    EXPECT_EQ(reverseBits(reverseBits(byte)), byte);
    for (int bit = 0; bit < 8; ++bit) {
      EXPECT_EQ((i >> bit) & 1u, (reverseBits(byte) >> (7 - bit)) & 1u);
    }
  }
}

TEST(PackPixels, EightBitPixelsAreAnUnchangedCopy) {
  Bytes pixels(78 * 78);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // The pattern repeats after 251 bytes, not after a row of 78 or a power of two, so a shifted
    // or repeated row would not compare equal.
    pixels[i] = static_cast<std::uint8_t>(i % 251);
  }
  BlockPtr<> packed{packPixels(pixels.data(), 78, 78)};
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(Bytes(packed.get(), packed.get() + pixels.size()), pixels);
}

TEST(PackPixels, SizeBeyond32BitsIsRefused) {
  const std::uint8_t pixel = 0;
  // 65536 × 65536 is 2^32, which would wrap to 0 in 32 bits. Only one pixel is supplied, so the
  // refusal has to come before the pixels are read.
  EXPECT_EQ(packPixels(&pixel, 65536, 65536), nullptr);
}

TEST(RecordIds, ThumbnailIsThePhotoIdAndPictureTwoThousandMore) {
  EXPECT_EQ(thumbnailRecordId(2001), 2001u);
  EXPECT_EQ(pictureRecordId(2001), 4001u);
  EXPECT_EQ(thumbnailRecordId(4000), 4000u);
  EXPECT_EQ(pictureRecordId(4000), 6000u);
}

TEST(RecordIds, OpeningTakesIds4000AndAboveAsPictures) {
  EXPECT_FALSE(isPictureRecordId(2001));
  EXPECT_FALSE(isPictureRecordId(3999));
  EXPECT_TRUE(isPictureRecordId(4000));
  // This undoes pictureRecordId by taking 2000 off again. The lower bound is inclusive, so 4000 is
  // already a picture while 3999 is not.
  EXPECT_EQ(photoIdForPictureRecord(4000), 2000u);
  EXPECT_TRUE(isPictureRecordId(4001));
  EXPECT_EQ(photoIdForPictureRecord(4001), 2001u);
}

}  // namespace
