// The pipeline that prepares photos on several threads: photo order, the bound on photos in
// flight, and failures handed over in order.
#include "cli/photo_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct JobsCase {
  const char* name;
  std::size_t count;
  int jobs;
  std::optional<std::size_t> failAt;  // the photo whose preparation throws
};
void PrintTo(const JobsCase& c, std::ostream* os) {
  *os << c.name;
}

class PhotoJobs : public testing::TestWithParam<JobsCase> {};

TEST_P(PhotoJobs, DeliversInOrderWithinTheBound) {
  const JobsCase& c = GetParam();
  std::atomic<int> inFlight{0};  // begun and not yet handed over
  std::atomic<int> mostInFlight{0};
  std::vector<std::size_t> started;
  std::vector<std::size_t> delivered;
  const auto prepare = [&](std::size_t i) {
    const int now = ++inFlight;
    for (int seen = mostInFlight; now > seen && !mostInFlight.compare_exchange_weak(seen, now);) {
    }
    // Later photos finish first, so that order has to be restored.
    std::this_thread::sleep_for(std::chrono::microseconds(200 * ((c.count - i) % 5)));
    if (c.failAt && i == *c.failAt) {
      throw std::runtime_error("photo " + std::to_string(i));
    }
    ToolkitBitmap picture;
    createBitmap(picture, static_cast<int>(i) + 1, 1, 8, false, {});
    return picture;
  };
  const auto deliver = [&](std::size_t i, ToolkitBitmap&& picture) {
    EXPECT_EQ(picture.width(), static_cast<int>(i) + 1);
    delivered.push_back(i);
    --inFlight;
  };
  const auto run = [&] {
    preparePhotosInOrder(
        c.count, c.jobs, [&](std::size_t i) { started.push_back(i); }, prepare, deliver);
  };
  const std::size_t expected = c.failAt ? *c.failAt : c.count;
  if (c.failAt) {
    try {
      run();
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), "photo " + std::to_string(*c.failAt));
    }
  } else {
    run();
  }
  std::vector<std::size_t> inOrder(expected);
  for (std::size_t i = 0; i < expected; ++i) {
    inOrder[i] = i;
  }
  EXPECT_EQ(delivered, inOrder);
  if (c.failAt) {
    inOrder.push_back(*c.failAt);
  }
  EXPECT_EQ(started, inOrder);
  // At most jobs photos wait in the pipeline, besides the one being handed over.
  EXPECT_LE(mostInFlight.load(), c.jobs + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PhotoJobs,
                         testing::Values(JobsCase{"OneJob", 7, 1, std::nullopt},
                                         JobsCase{"FourJobs", 40, 4, std::nullopt},
                                         JobsCase{"MoreJobsThanPhotos", 3, 8, std::nullopt},
                                         JobsCase{"NoPhotos", 0, 4, std::nullopt},
                                         JobsCase{"FailureInTheMiddle", 30, 3, std::size_t{11}},
                                         JobsCase{"FailureOfTheFirst", 10, 4, std::size_t{0}},
                                         JobsCase{"FailureWithOneJob", 5, 1, std::size_t{2}}),
                         [](const testing::TestParamInfo<JobsCase>& info) {
                           return info.param.name;
                         });

}  // namespace
