// Two quendrel-cli processes changing one database at once: each photo survives, or the second
// command is refused with status 9 and changes nothing. Runs on every platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "photodb/file_replace.h"
#include "tests/common/file_bytes.h"
#include "tests/common/platform.h"
#include "tests/common/run_process.h"
#include "tests/common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs the command-line program as real processes against one database in a temporary folder and
// judges the outcome by exit status, error text and the file left behind. One test starts pairs of
// adds from two threads and keeps a running count of the photos that must be there. The other
// holds the lock in the test process itself, so the commands it starts meet a database that stays
// busy.
constexpr std::uintmax_t kBytesPerPhoto = 31736;
constexpr std::uintmax_t kHeaderBytes = 80;
constexpr int kRounds = 20;

class ConcurrentSave : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"one", "two"}) {
      fs::create_directories(dir_ / name);  // each process's output files
    }
    for (const char* image : {"quad.jpg", "rgba.png"}) {
      fs::copy_file(fs::path(QUENDREL_TEST_DATA_DIR) / "images" / image, dir_ / image);
    }
  }

  ProcessRun cli(const std::vector<std::string>& args, const char* outputFolder) {
    return runProcess(fs::absolute(QUENDREL_CLI_PATH).string(), args, dir_ / outputFolder);
  }

  // Counts photos by file size alone, without the reader: 80 + 31736 = 31816 bytes gives 1. The
  // file must hold at least the header, as the subtraction is unsigned.
  std::uintmax_t photosIn(const fs::path& db) const {
    return (fs::file_size(db) - kHeaderBytes) / kBytesPerPhoto;
  }

  // Members are initialized in the order they are declared: dir_ needs temp_, and db_ needs dir_.
  TempDir temp_;
  fs::path dir_ = temp_.path();
  fs::path db_ = dir_ / "photos.pdb";
};

// Each round starts two adds of one photo each at the same moment.
TEST_F(ConcurrentSave, TwoAddsAtOnceKeepBothPhotosOrRefuseTheSecond) {
  ASSERT_EQ(cli({"make", db_.string(), (dir_ / "quad.jpg").string()}, "one").status, 0);
  std::uintmax_t expected = 1;
  for (int round = 0; round < kRounds; ++round) {
    // Each thread writes only its own result and output folder; the results are read after both
    // joins.
    ProcessRun first;
    ProcessRun second;
    std::thread one([&] {
      first = cli({"add", db_.string(), (dir_ / "quad.jpg").string()}, "one");
    });
    std::thread two([&] {
      second = cli({"add", db_.string(), (dir_ / "rgba.png").string()}, "two");
    });
    one.join();
    two.join();
    // Either process may lose the race, so both are held to the same rule: success adds one photo,
    // and anything else must be the busy refusal.
    for (const ProcessRun* run : {&first, &second}) {
      if (run->status == 0) {
        ++expected;
      } else {
        EXPECT_EQ(run->status, kExitBusy) << run->err;
        EXPECT_NE(run->err.find(db_.string() + " is being changed by another program"),
                  std::string::npos)
            << run->err;
      }
    }
    ASSERT_EQ(photosIn(db_), expected) << "round " << round << ": a photo was lost";
  }
  // One success a round would end at 1 + 20 = 21, so a higher count proves that both adds
  // succeeded in at least one round.
  EXPECT_GT(expected, 1u + kRounds) << "some second adds got through after waiting";
  const std::set<std::string> names = [&] {
    std::set<std::string> found;
    // Lists the top level only, so output files inside "one" and "two" don't matter.
    for (const auto& entry : fs::directory_iterator(dir_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }();
  EXPECT_EQ(names, (std::set<std::string>{"photos.pdb", "quad.jpg", "rgba.png", "one", "two"}))
      << "no lock or temporary file left";
}

// Another program holds the database for longer than a command waits.
TEST_F(ConcurrentSave, ACommandGivesUpOnADatabaseHeldByAnotherProgram) {
  ASSERT_EQ(cli({"make", db_.string(), (dir_ / "quad.jpg").string()}, "one").status, 0);
  const std::string before = test_files::readFile(db_);
  // Stays in scope through both commands.
  ReplaceLock otherProgram;
  ASSERT_TRUE(otherProgram.acquire(db_.string()));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", db_.string(), (dir_ / "rgba.png").string()},
        std::vector<std::string>{"remove", db_.string(), "2001"}}) {
    const ProcessRun run = cli(args, "one");
    EXPECT_EQ(run.status, kExitBusy) << args[0];
    EXPECT_NE(run.err.find(db_.string() + " is being changed by another program"),
              std::string::npos)
        << run.err;
    // Comparing bytes also catches a change that leaves the size the same.
    EXPECT_EQ(test_files::readFile(db_), before) << args[0];
  }
}

}  // namespace
