// Big-endian reads and writes, and four-character codes.
#include "photodb/byte_order.h"

#include <gtest/gtest.h>

#include "photodb/resource_db.h"

namespace {

TEST(ReadBigEndian, FirstByteIsMostSignificant) {
  const std::uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(readBigEndian(bytes, 1), 0x12u);
  EXPECT_EQ(readBigEndian(bytes, 2), 0x1234u);
  EXPECT_EQ(readBigEndian(bytes, 3), 0x123456u);
  EXPECT_EQ(readBigEndian(bytes, 4), 0x12345678u);
  // Every byte has its top bit set, so a sign extension while the bytes are combined would spoil
  // the result.
  const std::uint8_t high[] = {0xFF, 0xFE, 0xFD, 0xFC};
  EXPECT_EQ(readBigEndian(high, 4), 0xFFFEFDFCu);
}

TEST(WriteBigEndian, StoresTheLowBytesMostSignificantFirst) {
  std::uint8_t bytes[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  // Only the low two bytes, 0x1234, are stored and 0xABCD is dropped. The 0xEE filler shows that
  // no third byte is written.
  writeBigEndian(bytes, 2, 0xABCD1234u);
  EXPECT_EQ(bytes[0], 0x12);
  EXPECT_EQ(bytes[1], 0x34);
  EXPECT_EQ(bytes[2], 0xEE);
  writeBigEndian(bytes, 4, 0x01020304u);
  EXPECT_EQ(readBigEndian(bytes, 4), 0x01020304u);
  // 0x1FF does not fit in one byte and is cut to 0xFF.
  writeBigEndian(bytes, 1, 0x1FFu);
  EXPECT_EQ(bytes[0], 0xFF);
  // Still the filler: the four-byte write stopped before it.
  EXPECT_EQ(bytes[4], 0xEE);
}

TEST(FourCharCode, FirstCharacterIsMostSignificantAndComesFirstInTheFile) {
  EXPECT_EQ(fourCharCode("DATA"), 0x44415441u);
  EXPECT_EQ(fourCharCode("Tbmp"), 0x54626D70u);
  std::uint8_t bytes[4];
  writeBigEndian(bytes, 4, fourCharCode("Tbmp"));
  EXPECT_EQ(bytes[0], 0x54);
  EXPECT_EQ(bytes[1], 0x62);
  EXPECT_EQ(bytes[2], 0x6D);
  EXPECT_EQ(bytes[3], 0x70);
}

}  // namespace
