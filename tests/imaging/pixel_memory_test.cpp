// Pixel memory: what every platform gives, and on Windows the reuse of released large blocks that
// spares each picture the page faults of fresh memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/toolkit.h"
#include "tests/common/platform.h"

namespace {

constexpr const char* kKeptOnWindows =
    "only Windows keeps released blocks; elsewhere they go back to the system";

// Sizes no other test asks for, so that blocks kept from other tests do not match.
constexpr std::size_t kLarge = (std::size_t{3} << 20) + 4321;

TEST(PixelMemory, HoldsWhatWasAskedForAndIsReleased) {
  for (std::size_t bytes : {std::size_t{1}, std::size_t{4096}, kLarge}) {
    auto* memory = static_cast<unsigned char*>(allocatePixelMemory(bytes));
    ASSERT_NE(memory, nullptr);
    std::memset(memory, 0xA5, bytes);
    EXPECT_EQ(memory[bytes - 1], 0xA5);
    releasePixelMemory(memory, bytes);
  }
}

TEST(PixelMemory, ALargeBlockReleasedIsGivenAgainForTheSameSizeOnly) {
  QUENDREL_ONLY_ON_WINDOWS(kKeptOnWindows);
  void* first = allocatePixelMemory(kLarge);
  releasePixelMemory(first, kLarge);
  void* other = allocatePixelMemory(kLarge + 64);
  EXPECT_NE(other, first) << "a block of another size";
  void* again = allocatePixelMemory(kLarge);
  EXPECT_EQ(again, first);
  releasePixelMemory(other, kLarge + 64);
  releasePixelMemory(again, kLarge);
}

TEST(PixelMemory, OnlyTheLastSixReleasedAreKept) {
  QUENDREL_ONLY_ON_WINDOWS(kKeptOnWindows);
  std::vector<void*> released;
  for (int i = 0; i < 7; ++i) {
    released.push_back(allocatePixelMemory(kLarge + 128));
  }
  for (void* memory : released) {
    releasePixelMemory(memory, kLarge + 128);
  }
  std::vector<void*> given;
  for (int i = 0; i < 6; ++i) {
    given.push_back(allocatePixelMemory(kLarge + 128));
  }
  std::vector<void*> lastSix(released.begin() + 1, released.end());
  std::sort(given.begin(), given.end());
  std::sort(lastSix.begin(), lastSix.end());
  EXPECT_EQ(given, lastSix) << "the oldest went back to the system";
  for (void* memory : given) {
    releasePixelMemory(memory, kLarge + 128);
  }
}
}  // namespace
