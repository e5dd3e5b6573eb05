// Files given several at once: sorted into a database and images, then taken one at a time.
#include <gtest/gtest.h>

#include <ostream>

#include "session/file_queue.h"

namespace {

// Checks two steps on lists of file names. sortGivenFiles picks out at most one database and keeps
// the other names as images in their given order, or refuses with a text. FileQueue holds names in
// order and gives them out one at a time. The names are plain strings; no files are created here.
struct SortCase {
  std::vector<std::string> given;
  std::optional<std::string> database;
  std::vector<std::string> images;
  bool refused;
};

// GoogleTest finds this by argument type and uses it to show the given files when a case fails.
void PrintTo(const SortCase& c, std::ostream* os) {
  for (const std::string& file : c.given) {
    *os << file << " ";
  }
}

class SortGivenFiles : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortGivenFiles, OneDatabaseFirstThenTheImagesInOrder) {
  const GivenFiles sorted = sortGivenFiles(GetParam().given);
  // A refusal comes with no partial result; its wording is checked separately below.
  if (GetParam().refused) {
    EXPECT_FALSE(sorted.refusal.empty());
    EXPECT_FALSE(sorted.database.has_value());
    EXPECT_TRUE(sorted.images.empty());
    return;
  }
  EXPECT_EQ(sorted.refusal, "");
  EXPECT_EQ(sorted.database, GetParam().database);
  EXPECT_EQ(sorted.images, GetParam().images);
}

// Only the ending counts, in either letter case: a folder named x.pdb or a bare pdb without a dot
// does not make a database.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortGivenFiles,
    ::testing::Values(
        SortCase{{}, std::nullopt, {}, false},
        SortCase{{"a.jpg", "b.png", "c"}, std::nullopt, {"a.jpg", "b.png", "c"}, false},
        // the database is opened before the images, wherever it was named
        SortCase{{"a.jpg", "phone.PDB", "b.png"}, "phone.PDB", {"a.jpg", "b.png"}, false},
        SortCase{{"/x.pdb/photo.jpg"}, std::nullopt, {"/x.pdb/photo.jpg"}, false},
        SortCase{{"pdb"}, std::nullopt, {"pdb"}, false},
        SortCase{{"one.pdb", "a.jpg", "two.pdb"}, std::nullopt, {}, true}));

TEST(SortGivenFiles, ARefusalNamesBothDatabases) {
  const GivenFiles sorted = sortGivenFiles({"one.pdb", "two.pdb"});
  EXPECT_NE(sorted.refusal.find("one.pdb"), std::string::npos) << sorted.refusal;
  EXPECT_NE(sorted.refusal.find("two.pdb"), std::string::npos) << sorted.refusal;
}

TEST(FileQueue, TakesInOrderSkipsAndClears) {
  FileQueue queue;
  EXPECT_EQ(queue.takeNext(), std::nullopt);
  EXPECT_EQ(queue.waitingText(), "");
  queue.skipNext();  // nothing to skip
  EXPECT_TRUE(queue.empty());

  queue.append({"a", "b"});
  queue.append({"c", "d"});
  EXPECT_EQ(queue.size(), 4u);
  EXPECT_EQ(queue.waitingText(), "4 more to add");
  EXPECT_EQ(queue.takeNext(), "a");
  // Drops b, so c and d remain.
  queue.skipNext();
  EXPECT_EQ(queue.waitingText(), "2 more to add");
  EXPECT_EQ(queue.takeNext(), "c");
  EXPECT_EQ(queue.waitingText(), "1 more to add");
  // Clearing has to drop both d and the newly added e.
  queue.append({"e"});
  queue.clear();
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.takeNext(), std::nullopt);
}

}  // namespace
