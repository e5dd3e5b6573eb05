// Replacing a file: the order of the flushes and the rename, the restore of a file rewritten in
// place when its writes fail, the lock between two programs, the check that the file is still the
// one that was read, and the temporary files an interrupted replace left behind. Failures are
// injected through the file calls.
#include "photodb/file_replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "tests/common/file_bytes.h"
#include "tests/common/platform.h"
#include "tests/common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using test_files::readFile;

enum class Call { kFlush, kRename, kFlushFolder, kTakeOver, kWriteAt, kReserve, kTruncate, kClose };

const char* callName(Call call) {
  switch (call) {
    case Call::kFlush:
      return "flush";
    case Call::kRename:
      return "rename";
    case Call::kFlushFolder:
      return "flushFolder";
    case Call::kTakeOver:
      return "takeOverOwnerAndMode";
    case Call::kWriteAt:
      return "writeAt";
    case Call::kReserve:
      return "reserve";
    case Call::kTruncate:
      return "truncate";
    case Call::kClose:
      return "close";
  }
  return "?";
}

// Which file a handle call goes to: the new file being written, or the file being replaced.
enum class Target { kNewFile, kDestination };

// A call that fails: on target, after skip calls that succeed, count times (-1: every time).
struct Failure {
  Call call;
  Target target;
  int skip = 0;
  int count = -1;
  int error = EIO;
};

// The platform's calls, recording the handle calls and the renames in order and failing those
// the test names. writeChunk, when not 0, makes each write move at most that many bytes, so that
// a failure can come part way through the new contents.
class ScriptedCalls : public FileCalls {
 public:
  explicit ScriptedCalls(fs::path destination, std::vector<Failure> failures = {},
                         std::size_t writeChunk = 0)
      : destination_(std::move(destination)),
        failures_(std::move(failures)),
        writeChunk_(writeChunk) {}

  // "flush new", "rename", "flushFolder", ... in the order they came.
  std::vector<std::string> log;

  NativeHandle handleOf(std::FILE* stream) override {
    const NativeHandle handle = FileCalls::handleOf(stream);
    targets_[handle] = Target::kNewFile;
    return handle;
  }
  NativeHandle openExisting(const fs::path& path) override {
    const NativeHandle handle = FileCalls::openExisting(path);
    std::error_code ignored;
    if (handle != kNoHandle && fs::equivalent(path, destination_, ignored)) {
      targets_[handle] = Target::kDestination;
    } else {
      targets_.erase(handle);
    }
    return handle;
  }
  std::int64_t writeAt(NativeHandle file, std::uint64_t offset, const void* bytes,
                       std::size_t size) override {
    if (fails(Call::kWriteAt, file)) {
      return -1;
    }
    return FileCalls::writeAt(file, offset, bytes,
                              writeChunk_ != 0 ? std::min(size, writeChunk_) : size);
  }
  bool reserve(NativeHandle file, std::uint64_t size) override {
    return !fails(Call::kReserve, file) && FileCalls::reserve(file, size);
  }
  bool truncate(NativeHandle file, std::uint64_t size) override {
    return !fails(Call::kTruncate, file) && FileCalls::truncate(file, size);
  }
  bool flush(NativeHandle file) override {
    return !fails(Call::kFlush, file) && FileCalls::flush(file);
  }
  bool close(NativeHandle file) override {
    const bool failing = fails(Call::kClose, file);
    targets_.erase(file);
    // The handle goes even when the close reports a failure, as a real close does.
    return FileCalls::close(file) && !failing;
  }
  bool takeOverOwnerAndMode(NativeHandle file, const FileFacts& facts) override {
    return !fails(Call::kTakeOver, file) && FileCalls::takeOverOwnerAndMode(file, facts);
  }
  bool rename(const fs::path& from, const fs::path& to) override {
    return !fails(Call::kRename, kNoHandle) && FileCalls::rename(from, to);
  }
  bool flushFolder(const fs::path& folder) override {
    return !fails(Call::kFlushFolder, kNoHandle) && FileCalls::flushFolder(folder);
  }

 private:
  // Logs the call and answers whether it is to fail (errno set).
  bool fails(Call call, NativeHandle file) {
    const auto known = targets_.find(file);
    std::optional<Target> target;
    if (known != targets_.end()) {
      target = known->second;
    }
    std::string entry = callName(call);
    if (target) {
      entry += *target == Target::kNewFile ? " new" : " destination";
    }
    log.push_back(entry);
    for (Failure& failure : failures_) {
      const bool handleCall = file != kNoHandle;
      if (failure.call != call || (handleCall && target != failure.target)) {
        continue;
      }
      if (failure.skip > 0) {
        --failure.skip;
        continue;
      }
      if (failure.count == 0) {
        continue;
      }
      if (failure.count > 0) {
        --failure.count;
      }
      errno = failure.error;
      return true;
    }
    return false;
  }

  fs::path destination_;
  std::vector<Failure> failures_;
  std::size_t writeChunk_;
  std::map<NativeHandle, Target> targets_;
};

// bytes made of a repeated letter, so that old and new contents differ in every byte.
std::string contents(std::size_t size, char letter) {
  std::string bytes(size, letter);
  for (std::size_t i = 0; i < size; i += 7) {
    bytes[i] = static_cast<char>(letter + 1);
  }
  return bytes;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class FileReplaceTest : public testing::Test {
 protected:
  // Replaces the file at path with bytes through calls (the platform's when null).
  ReplaceResult replace(const fs::path& path, const std::string& bytes, FileCalls* calls = nullptr,
                        std::optional<FileFacts> expected = std::nullopt,
                        std::chrono::milliseconds wait = kReplaceLockWait) {
    ReplaceRequest request;
    request.path = path.string();
    request.write = [&bytes, this](std::FILE* stream) {
      ++writes_;
      return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    };
    request.calls = calls;
    request.expected = expected;
    request.lockWait = wait;
    return replaceFileContents(request);
  }

  // The names in the folder, hidden ones included.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

  TempDir temp_;
  fs::path dir_ = temp_.path();
  fs::path db_ = dir_ / "photos.pdb";
  int writes_ = 0;
};

// --- Durability: the new file is on the disk before it takes the old one's place ----------------

struct DurabilityCase {
  const char* name;
  std::vector<Failure> failures;
  ReplaceFailure expected;
  bool renamed;  // the new file reached its place
};
void PrintTo(const DurabilityCase& c, std::ostream* os) {
  *os << c.name;
}

class Durability : public FileReplaceTest, public testing::WithParamInterface<DurabilityCase> {};

TEST_P(Durability, TheNewFileIsFlushedBeforeTheRenameAndTheFolderAfter) {
  const DurabilityCase& c = GetParam();
  const std::string old = contents(3000, 'a');
  const std::string fresh = contents(5000, 'n');
  writeFile(db_, old);
  ScriptedCalls calls(db_, c.failures);

  const ReplaceResult result = replace(db_, fresh, &calls);

  EXPECT_EQ(result.failure, c.expected);
  EXPECT_EQ(readFile(db_), c.renamed ? fresh : old);
  EXPECT_EQ(names(), std::set<std::string>{"photos.pdb"}) << "no temporary or lock file left";
  const auto at = [&](const std::string& call) {
    return std::find(calls.log.begin(), calls.log.end(), call) - calls.log.begin();
  };
  const auto end = static_cast<std::ptrdiff_t>(calls.log.size());
  if (c.renamed) {
    ASSERT_LT(at("flush new"), end) << "the new file is flushed";
    EXPECT_LT(at("flush new"), at("rename"));
    EXPECT_LT(at("rename"), at("flushFolder"));
  }
  if (c.expected == ReplaceFailure::kWrite) {
    EXPECT_EQ(result.error, EIO);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Durability,
    testing::Values(
        DurabilityCase{"Succeeds", {}, ReplaceFailure::kNone, true},
        // a flush that fails may have lost data: that file must not take the old one's place
        DurabilityCase{
            "FlushFails", {{Call::kFlush, Target::kNewFile}}, ReplaceFailure::kWrite, false},
        DurabilityCase{
            "RenameFails", {{Call::kRename, Target::kNewFile}}, ReplaceFailure::kWrite, false},
        DurabilityCase{"ModeCannotBeTakenOver",
                       {{Call::kTakeOver, Target::kNewFile}},
                       ReplaceFailure::kWrite,
                       false},
        // the new file is in place: a failure now would have the user save twice
        DurabilityCase{"FolderFlushFails",
                       {{Call::kFlushFolder, Target::kNewFile}},
                       ReplaceFailure::kNone,
                       true}),
    [](const testing::TestParamInfo<DurabilityCase>& info) { return info.param.name; });

TEST_F(FileReplaceTest, TheRenameIsNotReachedWhenTheFlushFails) {
  writeFile(db_, "old");
  ScriptedCalls calls(db_, {{Call::kFlush, Target::kNewFile}});
  replace(db_, "new", &calls);
  EXPECT_EQ(std::count(calls.log.begin(), calls.log.end(), "rename"), 0);
}

// --- A file with several hard links, rewritten in place ----------------------------------------

struct InPlaceCase {
  const char* name;
  std::size_t oldSize;
  std::size_t newSize;
  std::vector<Failure> failures;
  std::size_t writeChunk;
  ReplaceFailure expected;
  bool newContents;  // the file ends with the new contents, else exactly the old ones
};
void PrintTo(const InPlaceCase& c, std::ostream* os) {
  *os << c.name;
}

class InPlace : public FileReplaceTest, public testing::WithParamInterface<InPlaceCase> {};

TEST_P(InPlace, EndsWithTheNewContentsOrExactlyTheOldOnes) {
  const InPlaceCase& c = GetParam();
  const std::string old = contents(c.oldSize, 'a');
  const std::string fresh = contents(c.newSize, 'n');
  writeFile(db_, old);
  fs::create_hard_link(db_, dir_ / "second-name.pdb");
  ScriptedCalls calls(db_, c.failures, c.writeChunk);

  const ReplaceResult result = replace(db_, fresh, &calls);

  EXPECT_EQ(result.failure, c.expected);
  const std::string now = readFile(db_);
  if (c.expected != ReplaceFailure::kDamaged) {
    EXPECT_EQ(now.size(), c.newContents ? fresh.size() : old.size());
    EXPECT_TRUE(now == (c.newContents ? fresh : old)) << "the contents differ";
  }
  EXPECT_EQ(readFile(dir_ / "second-name.pdb"), now) << "one file under two names";
  // The file's own count: the C runtime's on Windows always says 1.
  FileFacts facts;
  ASSERT_TRUE(platformFileCalls().facts(db_, &facts));
  EXPECT_EQ(facts.links, 2u) << "still one file under two names";
  EXPECT_EQ(names(), (std::set<std::string>{"photos.pdb", "second-name.pdb"}))
      << "no temporary or lock file left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InPlace,
    testing::Values(
        InPlaceCase{"Longer", 3000, 9000, {}, 0, ReplaceFailure::kNone, true},
        InPlaceCase{"Shorter", 9000, 3000, {}, 0, ReplaceFailure::kNone, true},
        // the reservation lengthened the file: it goes back to its old length
        InPlaceCase{"EveryWriteFails",
                    3000,
                    9000,
                    {{Call::kWriteAt, Target::kDestination}},
                    0,
                    ReplaceFailure::kWrite,
                    false},
        // the new contents were written over the old ones and could not be cut to their length
        InPlaceCase{"EveryTruncateFailsWhenShorter",
                    9000,
                    3000,
                    {{Call::kTruncate, Target::kDestination}},
                    0,
                    ReplaceFailure::kWrite,
                    false},
        InPlaceCase{"EveryTruncateFailsWhenLonger",
                    3000,
                    9000,
                    {{Call::kTruncate, Target::kDestination}},
                    0,
                    ReplaceFailure::kNone,
                    true},
        InPlaceCase{"WriteFailsPartWayWhenLonger",
                    3000,
                    9000,
                    {{Call::kWriteAt, Target::kDestination, 4, 1}},
                    1000,
                    ReplaceFailure::kWrite,
                    false},
        InPlaceCase{"WriteFailsPartWayWhenShorter",
                    9000,
                    3000,
                    {{Call::kWriteAt, Target::kDestination, 2, 1}},
                    1000,
                    ReplaceFailure::kWrite,
                    false},
        InPlaceCase{"ReservationFails",
                    3000,
                    9000,
                    {{Call::kReserve, Target::kDestination, 0, -1, ENOSPC}},
                    0,
                    ReplaceFailure::kWrite,
                    false},
        InPlaceCase{"FlushFailsOnce",
                    9000,
                    3000,
                    {{Call::kFlush, Target::kDestination, 0, 1}},
                    0,
                    ReplaceFailure::kWrite,
                    false},
        // the old contents cannot be written back either: said, not hidden
        InPlaceCase{"PuttingBackFailsToo",
                    3000,
                    9000,
                    {{Call::kWriteAt, Target::kDestination, 2, -1}},
                    1000,
                    ReplaceFailure::kDamaged,
                    false},
        InPlaceCase{"EveryFlushFails",
                    3000,
                    9000,
                    {{Call::kFlush, Target::kDestination}},
                    0,
                    ReplaceFailure::kDamaged,
                    false},
        // the new contents are flushed: the close cannot take them back, and is no failure
        InPlaceCase{"CloseFails",
                    3000,
                    9000,
                    {{Call::kClose, Target::kDestination}},
                    0,
                    ReplaceFailure::kNone,
                    true}),
    [](const testing::TestParamInfo<InPlaceCase>& info) { return info.param.name; });

// --- The lock between two programs --------------------------------------------------------------

TEST_F(FileReplaceTest, AReplaceWaitsForTheLockAndThenGivesUp) {
  writeFile(db_, "old");
  ReplaceLock other;
  ASSERT_TRUE(other.acquire(db_.string()));
  EXPECT_TRUE(names().count(".photos.pdb.lock") == 1) << "the lock file is there while held";

  const ReplaceResult result =
      replace(db_, "new", nullptr, std::nullopt, std::chrono::milliseconds(100));

  EXPECT_EQ(result.failure, ReplaceFailure::kBusy);
  EXPECT_EQ(result.error, EWOULDBLOCK);
  EXPECT_EQ(writes_, 0) << "nothing written while another program held the lock";
  EXPECT_EQ(readFile(db_), "old");
  other.release();
  EXPECT_EQ(names(), std::set<std::string>{"photos.pdb"}) << "the lock file goes on release";
  EXPECT_EQ(replace(db_, "new").failure, ReplaceFailure::kNone);
  EXPECT_EQ(readFile(db_), "new");
}

// A program killed while it held the lock leaves its lock file, unlocked: the next one takes it
// over rather than waiting for no one.
TEST_F(FileReplaceTest, ALockFileLeftByAKilledProgramIsTakenOver) {
  writeFile(db_, "old");
  writeFile(dir_ / ".photos.pdb.lock", "");
  EXPECT_EQ(replace(db_, "new", nullptr, std::nullopt, std::chrono::milliseconds(100)).failure,
            ReplaceFailure::kNone);
  EXPECT_EQ(readFile(db_), "new");
  EXPECT_EQ(names(), std::set<std::string>{"photos.pdb"});
}

// The first holder removes its lock file on release; a program that was waiting must then lock
// the new lock file, not the removed one, or a third would get the lock beside it.
TEST_F(FileReplaceTest, AWaiterGetsTheLockWhenItIsReleasedAndHoldsARealOne) {
  writeFile(db_, "old");
  ReplaceLock first;
  ASSERT_TRUE(first.acquire(db_.string()));
  ReplaceLock second;
  bool secondGotIt = false;
  std::thread waiter([&] { secondGotIt = second.acquire(db_.string(), std::chrono::seconds(10)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  first.release();
  waiter.join();
  ASSERT_TRUE(secondGotIt);

  ReplaceLock third;
  EXPECT_FALSE(third.acquire(db_.string(), std::chrono::milliseconds(100)));
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_EQ(names().count(".photos.pdb.lock"), 1u);
}

// The platform's calls with a change to how a lock's file is opened, and what it does to the lock.
struct LockOpenCase {
  const char* name;
  // Opens the lock's file at path; earlier is a lock another program held when this one started
  // (it is not held when the case takes none).
  std::function<NativeHandle(const fs::path& path, bool create, ReplaceLock& earlier)> open;
  bool earlierHolder;   // whether another program holds the lock as the case begins
  bool othersUseIt;     // whether the program refused afterwards opens through the change too
  bool lockFileBeside;  // whether the lock is held on a lock file (not on the file itself)
};
void PrintTo(const LockOpenCase& c, std::ostream* os) {
  *os << c.name;
}

class LockOpenCalls : public FileCalls {
 public:
  LockOpenCalls(const LockOpenCase& change, ReplaceLock& earlier)
      : change_(change), earlier_(earlier) {}
  NativeHandle openForLock(const fs::path& path, bool create) override {
    return change_.open(path, create, earlier_);
  }

 private:
  const LockOpenCase& change_;
  ReplaceLock& earlier_;
};

class LockOpen : public FileReplaceTest, public testing::WithParamInterface<LockOpenCase> {};

TEST_P(LockOpen, OneProgramHoldsTheLockAndTheNextGetsItOnRelease) {
  const LockOpenCase& c = GetParam();
  writeFile(db_, "old");
  ReplaceLock earlier;
  if (c.earlierHolder) {
    ASSERT_TRUE(earlier.acquire(db_.string()));
  }
  LockOpenCalls calls(c, earlier);
  ReplaceLock holder;
  ASSERT_TRUE(holder.acquire(db_.string(), std::chrono::seconds(5), calls));
  EXPECT_TRUE(holder.held());
  EXPECT_EQ(names().count(".photos.pdb.lock"), c.lockFileBeside ? 1u : 0u);
  FileCalls& otherCalls = c.othersUseIt ? static_cast<FileCalls&>(calls) : platformFileCalls();
  ReplaceLock other;
  EXPECT_FALSE(other.acquire(db_.string(), std::chrono::milliseconds(100), otherCalls))
      << "the lock is held beside the file or on it";
  EXPECT_EQ(errno, EWOULDBLOCK);
  holder.release();
  EXPECT_TRUE(fs::exists(db_)) << "the file itself is never removed";
  EXPECT_TRUE(other.acquire(db_.string(), std::chrono::milliseconds(100), otherCalls));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LockOpen,
    testing::Values(
        // The holder releases (removing its lock file) just after the next program opened that
        // file and before it locks it: the lock it then gets is on a removed file, which must not
        // count.
        LockOpenCase{"HolderLeavesAfterOpen",
                     [](const fs::path& path, bool create, ReplaceLock& earlier) {
                       const NativeHandle handle = platformFileCalls().openForLock(path, create);
                       earlier.release();
                       return handle;
                     },
                     true, false, true},
        // The lock file was being removed by its holder when this program made it (Windows
        // refuses that open), and is gone by the time it looks: the folder does take files, and
        // the lock is still made beside the file.
        LockOpenCase{"HolderGoneWhileOpening",
                     [](const fs::path& path, bool create, ReplaceLock&) {
                       static std::set<fs::path> refusedOnce;
                       if (create && refusedOnce.insert(path).second) {
                         errno = EACCES;
                         return kNoHandle;
                       }
                       return platformFileCalls().openForLock(path, create);
                     },
                     false, false, true},
        // A folder that takes no new file: the file itself carries the lock.
        LockOpenCase{"NoNewFiles",
                     [](const fs::path& path, bool create, ReplaceLock&) {
                       if (create) {
                         errno = EACCES;
                         return kNoHandle;
                       }
                       return platformFileCalls().openForLock(path, create);
                     },
                     false, true, false}),
    [](const testing::TestParamInfo<LockOpenCase>& info) { return info.param.name; });

// Another program reading the old file for a moment as the new one is put in place (Windows
// refuses to replace a file that is open): the replace waits for the read to end.
TEST_F(FileReplaceTest, AReaderOfTheOldFileForAMomentDoesNotStopTheReplace) {
  writeFile(db_, "old");
  auto reader = std::make_unique<std::ifstream>(db_, std::ios::binary);
  ASSERT_TRUE(reader->is_open());
  std::thread readerEnds([&reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    reader.reset();
  });
  const ReplaceResult result = replace(db_, "new");
  readerEnds.join();
  EXPECT_EQ(result.failure, ReplaceFailure::kNone) << std::strerror(result.error);
  EXPECT_EQ(readFile(db_), "new");
}

// --- The file is replaced only while it is the one that was read --------------------------------

struct ChangeCase {
  const char* name;
  bool existedWhenRead;
  // What another program did after the file was read.
  void (*change)(const fs::path& db);
  bool changed;
};
void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

class ChangeCheck : public FileReplaceTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeCheck, AFileChangedSinceItWasReadIsLeftAsTheOtherProgramLeftIt) {
  const ChangeCase& c = GetParam();
  if (c.existedWhenRead) {
    writeFile(db_, "as read");
  }
  FileFacts read;
  ASSERT_TRUE(readFileFacts(db_.string(), &read));
  c.change(db_);
  const bool existsNow = fs::exists(db_);
  const std::string before = existsNow ? readFile(db_) : "";

  const ReplaceResult result = replace(db_, "saved", nullptr, read);

  if (c.changed) {
    EXPECT_EQ(result.failure, ReplaceFailure::kChanged);
    EXPECT_EQ(writes_, 0);
    EXPECT_EQ(fs::exists(db_), existsNow);
    if (existsNow) {
      EXPECT_EQ(readFile(db_), before);
    }
  } else {
    EXPECT_EQ(result.failure, ReplaceFailure::kNone);
    EXPECT_EQ(readFile(db_), "saved");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeCheck,
    testing::Values(ChangeCase{"Unchanged", true, [](const fs::path&) {}, false},
                    ChangeCase{"StillMissing", false, [](const fs::path&) {}, false},
                    ChangeCase{"RewrittenToTheSameSize", true,
                               [](const fs::path& db) {
                                 const auto time = fs::last_write_time(db);
                                 writeFile(db, "AS READ");
                                 fs::last_write_time(db, time + std::chrono::seconds(2));
                               },
                               true},
                    ChangeCase{"Lengthened", true,
                               [](const fs::path& db) {
                                 const auto time = fs::last_write_time(db);
                                 std::ofstream(db, std::ios::app) << "+";
                                 fs::last_write_time(db, time);
                               },
                               true},
                    // the same size and time, but another file: a sync put its own copy there
                    ChangeCase{"ReplacedByAnotherFile", true,
                               [](const fs::path& db) {
                                 const fs::path other = db.parent_path() / "other.pdb";
                                 writeFile(other, "AS READ");
                                 fs::last_write_time(other, fs::last_write_time(db));
                                 fs::rename(other, db);
                               },
                               true},
                    ChangeCase{"Removed", true, [](const fs::path& db) { fs::remove(db); }, true},
                    ChangeCase{"CreatedWhereThereWasNone", false,
                               [](const fs::path& db) { writeFile(db, "theirs"); }, true}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// --- Temporary files of an interrupted replace --------------------------------------------------

TEST_F(FileReplaceTest, LeftoversOfTheSameFileGoButOneBeingWrittenStays) {
  writeFile(db_, "old");
  const std::set<std::string> kept{
      ".photos.pdb.00000000beef.tmp",  // another replace is writing it: locked
      ".photos.pdb.tmp",               // not a name a replace makes
      ".photos.pdb.0123456789ab.tmp.bak",
      ".photos.pdb.0123456789AB.tmp",
      ".other.pdb.0123456789ab.tmp",  // another database's
      "photos.pdb.0123456789ab.tmp",
  };
  for (const std::string& name : kept) {
    writeFile(dir_ / name, "x");
  }
  writeFile(dir_ / ".photos.pdb.0123456789ab.tmp", "killed part way");
  writeFile(dir_ / ".photos.pdb.fedcba987654.tmp", "");
  FileCalls& calls = platformFileCalls();
  const NativeHandle writing = calls.openForLock(dir_ / ".photos.pdb.00000000beef.tmp", false);
  ASSERT_NE(writing, kNoHandle);
  ASSERT_TRUE(calls.tryLock(writing));

  ASSERT_EQ(replace(db_, "new").failure, ReplaceFailure::kNone);
  calls.close(writing);

  std::set<std::string> expected = kept;
  expected.insert("photos.pdb");
  EXPECT_EQ(names(), expected);
}

}  // namespace
