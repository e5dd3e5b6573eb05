// The memory budget of make and add: photos prepared at once never hold more than it, they take
// their turns in photo order, and a photo that alone passes it is refused at once.
#include "cli/memory_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cli/photo_jobs.h"
#include "editing/photo_geometry.h"

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

struct BudgetCase {
  const char* name;
  std::uint64_t limit;
  std::vector<std::uint64_t> needs;  // what each photo reserves
  int jobs;
  std::optional<std::size_t> failsEarly;  // this photo fails before it reserves
  std::optional<std::size_t> refused;     // this photo alone passes the limit
};
void PrintTo(const BudgetCase& c, std::ostream* os) {
  *os << c.name;
}

class BudgetedJobs : public testing::TestWithParam<BudgetCase> {};

// Each photo reserves its need through the budget, as the decoder's size check does, and holds it
// while a fake decode sleeps; what is really held at once is counted apart from the budget's own
// count. (The order of turns is shown by MemoryBudget.WaitsForRoomAndForItsTurn.)
TEST_P(BudgetedJobs, NeverHoldMoreThanTheBudget) {
  const BudgetCase& c = GetParam();
  MemoryBudget budget(c.limit);
  std::atomic<std::uint64_t> holding{0};
  std::atomic<std::uint64_t> mostHolding{0};
  std::vector<std::size_t> delivered;
  const auto prepare = [&](std::size_t i) {
    const BudgetTurn turn(&budget, i);
    // Later photos reach their size check first, so that turns have to be kept.
    std::this_thread::sleep_for(std::chrono::microseconds(300 * ((c.needs.size() - i) % 4)));
    if (c.failsEarly == i) {
      throw std::runtime_error("unreadable");
    }
    if (!budget.reserve(i, c.needs[i])) {
      throw std::runtime_error("refused");
    }
    const std::uint64_t now = holding += c.needs[i];
    for (std::uint64_t seen = mostHolding;
         now > seen && !mostHolding.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    holding -= c.needs[i];
    ToolkitBitmap picture;
    createBitmap(picture, static_cast<int>(i) + 1, 1, 8, false, {});
    return picture;
  };
  const auto deliver = [&](std::size_t i, ToolkitBitmap&&) { delivered.push_back(i); };
  const std::optional<std::size_t> failure = c.failsEarly ? c.failsEarly : c.refused;
  try {
    preparePhotosInOrder(
        c.needs.size(), c.jobs, [](std::size_t) {}, prepare, deliver);
    EXPECT_FALSE(failure) << "no failure reported";
  } catch (const std::runtime_error& error) {
    ASSERT_TRUE(failure) << error.what();
    EXPECT_STREQ(error.what(), c.failsEarly ? "unreadable" : "refused");
  }
  const std::size_t expected = failure ? *failure : c.needs.size();
  ASSERT_EQ(delivered.size(), expected);
  for (std::size_t i = 0; i < expected; ++i) {
    EXPECT_EQ(delivered[i], i);
  }
  EXPECT_LE(mostHolding.load(), c.limit);
  EXPECT_LE(budget.mostHeld(), c.limit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BudgetedJobs,
    testing::Values(
        BudgetCase{"AllFitAtOnce", 100 * kMiB, std::vector<std::uint64_t>(12, 8 * kMiB), 4, {}, {}},
        BudgetCase{"OneAtATime", 100 * kMiB, std::vector<std::uint64_t>(8, 60 * kMiB), 8, {}, {}},
        BudgetCase{"Mixed",
                   100 * kMiB,
                   {90 * kMiB, 5 * kMiB, 5 * kMiB, 70 * kMiB, 30 * kMiB, 1 * kMiB, 99 * kMiB,
                    2 * kMiB, 50 * kMiB, 50 * kMiB, 100 * kMiB},
                   4,
                   {},
                   {}},
        BudgetCase{"OneJob", 10 * kMiB, {10 * kMiB, 10 * kMiB, 3 * kMiB}, 1, {}, {}},
        // a photo that never reserves passes its turn on, or the photos after it would wait
        // for ever
        BudgetCase{"AFailurePassesTheTurn",
                   100 * kMiB,
                   {60 * kMiB, 60 * kMiB, 60 * kMiB, 60 * kMiB, 60 * kMiB},
                   3,
                   2,
                   {}},
        BudgetCase{"APhotoAboveTheBudgetIsRefused",
                   100 * kMiB,
                   {60 * kMiB, 60 * kMiB, 101 * kMiB, 60 * kMiB},
                   4,
                   {},
                   2}),
    [](const testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

// A photo whose memory does not fit waits for the photos before it to finish, and a photo waits
// for its turn even when it would fit: the one before it may need the room.
TEST(MemoryBudget, WaitsForRoomAndForItsTurn) {
  MemoryBudget budget(10);
  ASSERT_TRUE(budget.reserve(0, 8));
  std::atomic<bool> secondHolds{false};
  std::atomic<bool> thirdHolds{false};
  std::thread second([&] {
    EXPECT_TRUE(budget.reserve(1, 5));
    secondHolds = true;
  });
  std::thread third([&] {
    EXPECT_TRUE(budget.reserve(2, 1));
    thirdHolds = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(secondHolds) << "5 more do not fit beside 8 of 10";
  EXPECT_FALSE(thirdHolds) << "photo 2 went before photo 1";
  budget.finish(0);
  second.join();
  third.join();
  EXPECT_TRUE(secondHolds && thirdHolds);
  EXPECT_EQ(budget.mostHeld(), 8u);
}

TEST(MemoryBudget, RefusesAtOnceWhatAlonePassesTheLimit) {
  MemoryBudget budget(10);
  EXPECT_FALSE(budget.reserve(0, 11));
  budget.finish(0);
  EXPECT_TRUE(budget.reserve(1, 10)) << "the refused photo's turn passed on";
}

struct EstimateCase {
  const char* name;
  BitmapSize decoded;
  int zoom;
  std::uint64_t fileBytes;
};
void PrintTo(const EstimateCase& c, std::ostream* os) {
  *os << c.name;
}

class PhotoMemory : public testing::TestWithParam<EstimateCase> {};

std::uint64_t bytesOf(BitmapSize size) {
  return 4 * static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height);
}

// The estimate covers the pictures that are certainly held at once: the file's bytes with the
// decoded picture; the decoded picture with the enlarged one; the enlarged picture with the
// working picture of the zoom. And it stays within 16 bytes a pixel of the largest of them, so
// that a budget is not spent on nothing.
TEST_P(PhotoMemory, CoversThePicturesHeldAtOnce) {
  const EstimateCase& c = GetParam();
  const BitmapSize enlarged = enlargedSize(c.decoded);
  const BitmapSize working = workingSizeForZoom(enlarged, c.zoom);
  const std::uint64_t estimate = photoMemoryEstimate(c.decoded, c.zoom, c.fileBytes);
  EXPECT_GE(estimate, c.fileBytes + bytesOf(c.decoded));
  if (enlarged != c.decoded) {
    EXPECT_GE(estimate, bytesOf(c.decoded) + bytesOf(enlarged));
  }
  EXPECT_GE(estimate, bytesOf(enlarged) + bytesOf(working));
  const std::uint64_t largest = std::max({bytesOf(c.decoded), bytesOf(enlarged), bytesOf(working)});
  EXPECT_LE(estimate, c.fileBytes + 4 * largest + 4 * bytesOf({160, 160}));
  // The file is read whole before it is decoded, however large it is.
  const std::uint64_t largeFile = 1024 * kMiB;
  EXPECT_GE(photoMemoryEstimate(c.decoded, c.zoom, largeFile), largeFile + bytesOf(c.decoded));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhotoMemory,
    testing::Values(EstimateCase{"Photo12Mp", {4000, 3000}, 0, 5 * kMiB},
                    EstimateCase{"Photo12MpFullZoom", {4000, 3000}, 100, 5 * kMiB},
                    EstimateCase{"TinyEnlargedAndZoomed", {40, 30}, 100, 100},
                    EstimateCase{"ThinStrip", {16000, 2}, 50, 2000},
                    EstimateCase{"ScreenOfAGifBomb", {16384, 16384}, 0, 35}),
    [](const testing::TestParamInfo<EstimateCase>& info) { return std::string(info.param.name); });

struct SizeCase {
  const char* text;
  std::optional<std::uint64_t> bytes;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << "'" << c.text << "'";
}

class MemorySizes : public testing::TestWithParam<SizeCase> {};

TEST_P(MemorySizes, AreReadInPowersOf1024) {
  EXPECT_EQ(parseMemorySize(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemorySizes,
                         testing::Values(SizeCase{"512M", 512 * kMiB}, SizeCase{"2G", 2048 * kMiB},
                                         SizeCase{"1.5g", 1536 * kMiB},
                                         SizeCase{"64KiB", 64 * 1024}, SizeCase{"3GB", 3072 * kMiB},
                                         SizeCase{"800000000", 800000000},
                                         SizeCase{"1T", kMiB* kMiB}, SizeCase{"", std::nullopt},
                                         SizeCase{"0", std::nullopt}, SizeCase{"-1G", std::nullopt},
                                         SizeCase{"2X", std::nullopt}, SizeCase{"G", std::nullopt},
                                         SizeCase{"2 G", std::nullopt},
                                         SizeCase{"99999999999T", std::nullopt}));

TEST(MemorySizes, AreDescribedForMessages) {
  EXPECT_EQ(describeMemorySize(512 * kMiB), "512 MB");
  EXPECT_EQ(describeMemorySize(2048 * kMiB), "2 GB");
  EXPECT_EQ(describeMemorySize(3277 * kMiB), "3.2 GB");
  EXPECT_EQ(describeMemorySize(100), "100 bytes");
}

TEST(MemoryBudget, DefaultIsAShareOfTheMachine) {
  EXPECT_GT(defaultMemoryBudget(), 64 * kMiB);
}

}  // namespace
