// Memory blocks, the retry hook and bounded copies.
#include "support/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Exercises the memory helpers on real blocks: allocating, resizing, zeroing, freeing and filling,
// then the retry hook and the bounded string copy. Most blocks sit in a BlockPtr, while the resize
// test keeps raw pointers because each resize replaces the block. The hook is state that outlives
// a test, so the test that installs its own puts the earlier one back. copyBounded runs from a
// table of cases, with capacity zero and identical pointers tested apart.
TEST(AllocBlock, GivesAWritableBlock) {
  BlockPtr<char> block{static_cast<char*>(allocBlock(64))};
  ASSERT_NE(block, nullptr);
  std::memset(block.get(), 'q', 64);
  EXPECT_EQ(block.get()[63], 'q');
}

TEST(ResizeBlock, NullBlockIsAnAllocation) {
  BlockPtr<> block{static_cast<std::uint8_t*>(resizeBlock(nullptr, 32))};
  ASSERT_NE(block, nullptr);
  std::memset(block.get(), 0xAB, 32);
}

TEST(ResizeBlock, KeepsContentsUpToTheSmallerSize) {
  auto* block = static_cast<std::uint8_t*>(allocBlock(8));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 8; ++i) {
    block[i] = static_cast<std::uint8_t>(i + 1);
  }
  // After a successful resize the old pointer must not be used again, so only the last one is
  // freed. The values 1 to 8 include no zero, so contents lost to a cleared block would show.
  auto* grown = static_cast<std::uint8_t*>(resizeBlock(block, 4096));
  ASSERT_NE(grown, nullptr);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(grown[i], i + 1);
  }
  auto* shrunk = static_cast<std::uint8_t*>(resizeBlock(grown, 3));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(shrunk[0], 1);
  EXPECT_EQ(shrunk[2], 3);
  EXPECT_EQ(freeBlock(shrunk), nullptr);
}

TEST(AllocZeroed, FillsTheWholeBlockWithZero) {
  BlockPtr<> block{static_cast<std::uint8_t*>(allocZeroed(13, 7))};
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 13 * 7; ++i) {
    EXPECT_EQ(block.get()[i], 0) << i;
  }
}

// Mend: a product beyond 32 bits would have wrapped to a short block (here 65536 bytes).
TEST(AllocZeroed, ReturnsNullWhenCountTimesSizeOverflows32Bits) {
  EXPECT_EQ(allocZeroed(65536, 65537), nullptr);
  // 2^31 times 2 is exactly 2^32, which is 0 in 32 bits; the product on the next line would leave
  // 1.
  EXPECT_EQ(allocZeroed(0x80000000u, 2), nullptr);
  EXPECT_EQ(allocZeroed(UINT32_MAX, UINT32_MAX), nullptr);
}

TEST(FreeBlock, NullIsAllowedAndTheResultIsAlwaysNull) {
  EXPECT_EQ(freeBlock(nullptr), nullptr);
  void* block = allocBlock(10);
  block = freeBlock(block);
  EXPECT_EQ(block, nullptr);
}

TEST(FillBytes, StoresTheLowByteAndReturnsTheDestination) {
  // The sizes lie on and around multiples of four, and size 0 must store nothing. With size 5,
  // bytes 0 to 4 become 0x34 and bytes 5 to 15 keep 0x55.
  for (std::uint32_t size : {0u, 1u, 3u, 4u, 5u, 8u, 11u}) {
    std::vector<std::uint8_t> buffer(16, 0x55);
    EXPECT_EQ(fillBytes(buffer.data(), 0x1234, size), buffer.data());
    for (std::uint32_t i = 0; i < 16; ++i) {
      EXPECT_EQ(buffer[i], i < size ? 0x34 : 0x55) << "size " << size << " byte " << i;
    }
  }
}

// The hook is handed only a kind and a size, so what it saw is kept here for the test to read.
int retryCalls = 0;
int lastKind = 0;
int countingHook(int kind, std::uint32_t) {
  ++retryCalls;
  lastKind = kind;
  return 0;
}

TEST(MemoryRetryHook, TheProgramsHookDeclines) {
  EXPECT_EQ(memoryRetryHook(kMemoryRequestAlloc, 100), 0);
  EXPECT_EQ(memoryRetryHook(kMemoryRequestResize, 100), 0);
}

TEST(MemoryRetryHook, AnInstalledHookIsConsultedAndCanBeReplacedBack) {
  const MemoryRetryHandler previous = setMemoryRetryHook(countingHook);
  retryCalls = 0;
  EXPECT_EQ(memoryRetryHook(kMemoryRequestResize, 5), 0);
  EXPECT_EQ(retryCalls, 1);
  EXPECT_EQ(lastKind, kMemoryRequestResize);
  // A failed EXPECT does not end the test, so the earlier hook is put back even if a check above
  // fails.
  EXPECT_EQ(setMemoryRetryHook(previous), countingHook);
  EXPECT_EQ(setMemoryRetryHook(nullptr), previous);  // null restores the declining hook
  EXPECT_EQ(memoryRetryHook(kMemoryRequestAlloc, 5), 0);
}

struct CopyCase {
  const char* name;
  std::uint32_t capacity;
  std::string source;
  // 1 if the whole source fitted with its terminator, 0 if it was cut.
  int result;
  std::string stored;  // what the destination holds afterwards, up to its terminator
};

void PrintTo(const CopyCase& c, std::ostream* os) {
  *os << c.name;
}

class CopyBoundedTest : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyBoundedTest, CopiesOrCutsAsTheCapacityAllows) {
  const CopyCase& c = GetParam();
  // The extra bytes behind the capacity let a write past the end land inside the buffer, where it
  // can be seen. With capacity 5, "hello" becomes "hell" and its terminator in bytes 0 to 4, and
  // byte 5 must still be #.
  std::vector<char> destination(c.capacity + 4, '#');
  EXPECT_EQ(copyBounded(destination.data(), c.capacity, c.source.c_str()), c.result);
  EXPECT_EQ(std::string(destination.data()), c.stored);
  for (std::size_t i = c.capacity; i < destination.size() - 1; ++i) {
    EXPECT_EQ(destination[i], '#') << "wrote past the capacity at " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyBoundedTest,
    testing::Values(CopyCase{"capacity1_empty", 1, "", 1, ""},
                    CopyCase{"capacity1_text_only_terminator", 1, "a", 0, ""},
                    CopyCase{"exactly_capacity_minus_one", 6, "hello", 1, "hello"},
                    CopyCase{"exactly_capacity_keeps_one_less", 5, "hello", 0, "hell"},
                    CopyCase{"longer_is_cut", 3, "kesvarinoplet", 0, "ke"},
                    CopyCase{"roomy", 32, "kesvarinoplet", 1, "kesvarinoplet"}),
    [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

// Kept out of the table because no terminator is written here, and the table's test reads the
// destination as a string.
TEST(CopyBounded, CapacityZeroWritesNothing) {
  char destination[2] = {'#', '#'};
  EXPECT_EQ(copyBounded(destination, 0, "x"), 0);
  EXPECT_EQ(destination[0], '#');
}

TEST(CopyBounded, SamePointerIsOneWhateverTheCapacity) {
  char text[] = "same";
  // Equal pointers give 1 before the capacity counts: even 0 or 2 does not cut the text.
  EXPECT_EQ(copyBounded(text, 0, text), 1);
  EXPECT_EQ(copyBounded(text, 2, text), 1);
  EXPECT_STREQ(text, "same");
}

}  // namespace
