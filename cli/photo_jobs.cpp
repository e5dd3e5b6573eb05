// Photos prepared on several threads and delivered in order.
#include "cli/photo_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

int defaultJobCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min(cores, 256U));
}

namespace {

// One photo on its way: its picture or the failure that stopped it.
struct Slot {
  bool done = false;
  ToolkitBitmap picture;
  std::exception_ptr failure;
};

// The photos in flight, photo i in slot i % jobs. A worker takes the next photo only while it is
// fewer than jobs photos ahead of the one being delivered, so a slot is free when it is taken.
class Pipeline {
 public:
  Pipeline(std::size_t count, std::size_t jobs,
           const std::function<ToolkitBitmap(std::size_t)>& prepare)
      : count_(count), jobs_(jobs), prepare_(prepare), slots_(jobs) {}

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock,
                    [this] { return stopping_ || next_ >= count_ || next_ < delivered_ + jobs_; });
      if (stopping_ || next_ >= count_) {
        return;
      }
      const std::size_t index = next_++;
      lock.unlock();
      ToolkitBitmap picture;
      std::exception_ptr failure;
      try {
        picture = prepare_(index);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      Slot& slot = slots_[index % jobs_];
      slot.picture = std::move(picture);
      slot.failure = failure;
      slot.done = true;
      changed_.notify_all();
    }
  }

  // Waits for photo index (the next to deliver) and takes it out of its slot.
  Slot take(std::size_t index) {
    std::unique_lock lock(mutex_);
    Slot& slot = slots_[index % jobs_];
    changed_.wait(lock, [&slot] { return slot.done; });
    Slot taken = std::move(slot);
    slot = Slot();
    ++delivered_;
    changed_.notify_all();
    return taken;
  }

  void stop() {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }

 private:
  const std::size_t count_;
  const std::size_t jobs_;
  const std::function<ToolkitBitmap(std::size_t)>& prepare_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::size_t next_ = 0;       // the next photo a worker takes
  std::size_t delivered_ = 0;  // photos handed over so far
  bool stopping_ = false;
};

}  // namespace

void preparePhotosInOrder(std::size_t count, int jobs,
                          const std::function<void(std::size_t)>& started,
                          const std::function<ToolkitBitmap(std::size_t)>& prepare,
                          const std::function<void(std::size_t, ToolkitBitmap&&)>& deliver) {
  const std::size_t threads = std::min(count, static_cast<std::size_t>(std::max(jobs, 1)));
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      started(i);
      deliver(i, prepare(i));
    }
    return;
  }
  Pipeline pipeline(count, threads, prepare);
  std::vector<std::jthread> workers;
  // Whatever leaves this function, the workers are told to stop before they are joined.
  struct Stopper {
    Pipeline& pipeline;
    std::vector<std::jthread>& workers;
    ~Stopper() {
      pipeline.stop();
      workers.clear();
    }
  } stopper{pipeline, workers};
  workers.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&pipeline] { pipeline.work(); });
  }
  for (std::size_t i = 0; i < count; ++i) {
    started(i);
    Slot slot = pipeline.take(i);
    if (slot.failure) {
      std::rethrow_exception(slot.failure);
    }
    deliver(i, std::move(slot.picture));
  }
}
