// The memory that make and add let the photos being prepared hold at once. A photo reserves what
// its decode, enlargement and zoom will need as soon as its size is known (before any of its
// pixels are allocated), in photo order; one that does not fit beside the photos before it waits
// until they are done. Since a photo only ever waits for photos before it, and those never wait
// for it, the wait always ends.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "imaging/toolkit.h"

// The most memory preparing one photo may take at a time: the file's bytes, the decoded picture
// and the decoder's own buffers, then the enlarged picture and the working picture of the zoom
// with the resize's intermediate picture. An estimate that errs on the high side, from the sides
// the file states (decoded) and the zoom position.
std::uint64_t photoMemoryEstimate(BitmapSize decoded, int zoom, std::uint64_t fileBytes);

// The budget when none is given: half of the machine's memory (or of the process's memory limit
// where a control group sets a lower one).
std::uint64_t defaultMemoryBudget();

// A size such as "512M", "2G", "1.5G" or "800000000": bytes, or K, M, G, T (powers of 1024, with
// or without a trailing B or iB). Nothing when text is no size or is 0.
std::optional<std::uint64_t> parseMemorySize(const std::string& text);

// A size for messages: "512 MB", "2.5 GB" (powers of 1024).
std::string describeMemorySize(std::uint64_t bytes);

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t limit) : limit_(limit) {}
  std::uint64_t limit() const { return limit_; }

  // Holds bytes for photo once every photo before it has reserved or finished and bytes fit
  // beside what the others hold, waiting until then. False at once, holding nothing, when bytes
  // alone pass the limit: such a photo can never fit. The toolkit asks once per picture; a
  // second reservation of one photo adds to what it holds, under the same rule.
  bool reserve(std::size_t photo, std::uint64_t bytes);

  // Photo is done (prepared or failed): what it held is free again, and its turn passes on if it
  // never reserved.
  void finish(std::size_t photo);

  // The most the photos held at once so far.
  std::uint64_t mostHeld() const;

 private:
  void passTurns();  // with mutex_ held

  const std::uint64_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t held_ = 0;
  std::uint64_t mostHeld_ = 0;
  std::size_t turn_ = 0;                        // the photo whose reservation comes next
  std::map<std::size_t, std::uint64_t> holds_;  // what each photo holds
  std::set<std::size_t> finishedEarly_;         // photos after turn_ done without reserving
};

// A photo's part in the budget for as long as it is being prepared: finish() on the way out,
// whether the photo was prepared or failed.
class BudgetTurn {
 public:
  BudgetTurn(MemoryBudget* budget, std::size_t photo) : budget_(budget), photo_(photo) {}
  ~BudgetTurn() {
    if (budget_ != nullptr) {
      budget_->finish(photo_);
    }
  }
  BudgetTurn(const BudgetTurn&) = delete;
  BudgetTurn& operator=(const BudgetTurn&) = delete;

 private:
  MemoryBudget* budget_;
  std::size_t photo_;
};
