// Whether a path names an existing file.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/memory.h"
#include "tests/common/platform.h"
#include "tests/common/temp_dir.h"

namespace {

// Checks fileExists against real files and directories that each test makes in its own TempDir,
// with wildcards treated as in a Windows file search. The answer is 1 only if a path, or a pattern
// in its last component, matches something that is not a directory. GoogleTest builds a new
// fixture for every test, so a pattern such as * meets only the names that test has made.
class FileExistsTest : public testing::Test {
 protected:
  // Returns by value, so at(...).c_str() is valid only until the end of the full expression; pass
  // it straight into the call.
  std::string at(const std::string& relative) const { return dir_.file(relative); }
  void makeFile(const std::string& relative) const { dir_.write(relative, {'x'}); }
  void makeDir(const std::string& relative) const {
    std::filesystem::create_directories(dir_.path() / relative);
  }

  TempDir dir_;
};

TEST_F(FileExistsTest, ExistingFileIsOne) {
  makeFile("photo.bmp");
  EXPECT_EQ(fileExists(at("photo.bmp").c_str()), 1);
}

TEST_F(FileExistsTest, MissingPathIsZero) {
  EXPECT_EQ(fileExists(at("missing.bmp").c_str()), 0);
  EXPECT_EQ(fileExists(at("no/such/dir/file").c_str()), 0);
  EXPECT_EQ(fileExists(""), 0);
  EXPECT_EQ(fileExists(nullptr), 0);
}

TEST_F(FileExistsTest, DirectoryIsZero) {
  makeDir("album");
  EXPECT_EQ(fileExists(at("album").c_str()), 0);
  EXPECT_EQ(fileExists(dir_.path().string().c_str()), 0);
}

TEST_F(FileExistsTest, PatternWhoseFirstMatchIsADirectoryAndALaterOneAFileIsOne) {
  makeDir("a_dir");
  makeFile("b_file");
  // Both patterns match a_dir as well as b_file, so the search has to go on past a directory.
  EXPECT_EQ(fileExists(at("*").c_str()), 1);
  EXPECT_EQ(fileExists(at("?_*").c_str()), 1);
}

TEST_F(FileExistsTest, PatternMatchingOnlyDirectoriesIsZero) {
  makeDir("a_dir");
  makeDir("b_dir");
  makeFile("c_file");
  EXPECT_EQ(fileExists(at("*_dir").c_str()), 0);
}

TEST_F(FileExistsTest, QuestionMarkMatchesExactlyOneCharacter) {
  makeFile("tmp1.tmp");
  EXPECT_EQ(fileExists(at("tmp?.tmp").c_str()), 1);
  EXPECT_EQ(fileExists(at("tmp??.tmp").c_str()), 0);
}

// POSIX glob() leaves names with a leading dot out of *, so a plain glob() would give 0 here.
TEST_F(FileExistsTest, StarMatchesALeadingDotAsAWindowsSearchDoes) {
  makeFile(".hidden");
  EXPECT_EQ(fileExists(at("*").c_str()), 1);
}

TEST_F(FileExistsTest, BracketsAndBackslashesAreLiteral) {
  makeFile("x[1]");
  makeFile("x1");
  EXPECT_EQ(fileExists(at("x[1]").c_str()), 1);
  EXPECT_EQ(fileExists(at("x[2]").c_str()), 0);
  EXPECT_EQ(fileExists(at("y[1]").c_str()), 0);  // not a character class matching "y1"
  if (kTestsOnWindows) {
    return;  // there a backslash separates folders
  }
  makeFile("back\\slash");
  EXPECT_EQ(fileExists(at("back\\slash").c_str()), 1);
}

TEST_F(FileExistsTest, WildcardsBeforeTheLastComponentAreLiteral) {
  makeDir("album");
  makeFile("album/photo.bmp");
  EXPECT_EQ(fileExists(at("album/photo.bmp").c_str()), 1);
  // Asked before a folder named alb* exists: as a pattern it would match album, so 0 shows that
  // the folder part is taken literally.
  EXPECT_EQ(fileExists(at("alb*/photo.bmp").c_str()), 0);
  if (kTestsOnWindows) {
    return;  // no name there may hold a *
  }
  makeDir("alb*");
  makeFile("alb*/photo.bmp");
  EXPECT_EQ(fileExists(at("alb*/photo.bmp").c_str()), 1);
}

}  // namespace
