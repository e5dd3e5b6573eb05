// quendrel-cli started directly, without a shell, on the names users give their files: letters
// beyond ASCII, spaces, paths longer than the 260 characters Windows once allowed, and a database
// saved over an older one. Runs on every platform, Windows included.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/common/platform.h"
#include "tests/common/run_process.h"
#include "tests/common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Bytes one photo adds to a database: a 6100-byte thumbnail, a 25616-byte picture, and a 10-byte
// table entry for each of the two, so 6100 + 25616 + 2 * 10 = 31736.
constexpr std::uintmax_t kDatabaseBytesPerPhoto = 31736;
// The part that does not grow with the photos: the 78-byte header and two bytes more. One photo
// gives a file of 31816 bytes, two give 63552.
constexpr std::uintmax_t kDatabaseHeaderBytes = 80;

// Arguments and expected messages go through here rather than path::string(), which on Windows
// converts to the narrow code page and can fail on or lose letters such as 写真. u8string() is UTF-8
// on every platform; the copy only changes char8_t to char.
std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class CliPaths : public testing::Test {
 protected:
  ProcessRun cli(const std::vector<std::string>& args) {
    // The tool's path is made absolute against the test program's own current folder, so a
    // relative QUENDREL_CLI_PATH does not depend on dir_.
    return runProcess(utf8(fs::absolute(QUENDREL_CLI_PATH)), args, dir_);
  }

  // A copy of a picture from the test data, at folder / name.
  fs::path copyFixture(const std::string& fixture, const fs::path& folder, const fs::path& name) {
    fs::create_directories(folder);
    const fs::path target = folder / name;
    // Without an overwrite option copy_file throws if the target exists, so a test must give each
    // copy its own name within a folder.
    fs::copy_file(fs::path(QUENDREL_TEST_DATA_DIR) / "images" / fixture, target);
    return target;
  }

  // Every file under folder, by its path relative to folder.
  static std::set<fs::path> filesUnder(const fs::path& folder) {
    std::set<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      // Folders are walked but not recorded, so an empty folder left behind does not show in the
      // result.
      if (entry.is_regular_file()) {
        files.insert(fs::relative(entry.path(), folder));
      }
    }
    return files;
  }

  // Must stay declared before dir_, whose initializer calls temp_.path(); members are initialized
  // in order of declaration.
  TempDir temp_;
  fs::path dir_ = temp_.path();
};

TEST_F(CliPaths, UnicodeNamesInAFolderWithSpacesOpenAndSave) {
  const fs::path folder = dir_ / fs::path(u8"Fotos med mellemrum");
  const fs::path jpeg = copyFixture("quad.jpg", folder, fs::path(u8"Ærø 写真.jpg"));
  const fs::path png = copyFixture("rgba.png", folder, fs::path(u8"Ærø 写真 2.png"));
  const fs::path database = folder / fs::path(u8"Ærø 写真.pdb");

  // Two photos: on a terminal that would show a progress line; here stderr is a file.
  const ProcessRun make = cli({"make", utf8(database), utf8(jpeg), utf8(png), "--zoom", "10"});
  ASSERT_EQ(make.status, 0) << make.err;
  EXPECT_EQ(make.err, "");
  EXPECT_EQ(fs::file_size(database), kDatabaseHeaderBytes + 2 * kDatabaseBytesPerPhoto);

  const ProcessRun list = cli({"list", utf8(database), "--json"});
  ASSERT_EQ(list.status, 0) << list.err;
  // Numbering starts at 2001, so finding 2002 shows that the second image was stored as well.
  EXPECT_NE(list.out.find("\"photo\": 2002"), std::string::npos) << list.out;

  const fs::path extracted = folder / fs::path(u8"Udtræk 写真");
  const ProcessRun extract = cli({"extract", utf8(database), utf8(extracted)});
  ASSERT_EQ(extract.status, 0) << extract.err;
  EXPECT_EQ(filesUnder(extracted),
            (std::set<fs::path>{"2001.png", "2001-thumb.png", "2002.png", "2002-thumb.png"}));

  const fs::path cropped = folder / fs::path(u8"Ærø beskåret.png");
  const ProcessRun crop = cli({"crop", utf8(jpeg), utf8(cropped)});
  ASSERT_EQ(crop.status, 0) << crop.err;
  EXPECT_TRUE(fs::is_regular_file(cropped));

  // No temporary file is left beside the database.
  std::set<fs::path> expected{fs::path(u8"Ærø 写真.jpg"), fs::path(u8"Ærø 写真 2.png"),
                              fs::path(u8"Ærø 写真.pdb"), fs::path(u8"Ærø beskåret.png")};
  // These names were compared at the extraction step; here they only get their folder in front, to
  // match paths relative to the outer folder.
  for (const fs::path& name : filesUnder(extracted)) {
    expected.insert(fs::path(u8"Udtræk 写真") / name);
  }
  EXPECT_EQ(filesUnder(folder), expected);
}

TEST_F(CliPaths, AMissingUnicodeFileIsNamedInTheMessage) {
  const fs::path missing = dir_ / fs::path(u8"Ærø 写真 mangler.jpg");
  const ProcessRun make = cli({"make", utf8(dir_ / "out.pdb"), utf8(missing)});
  EXPECT_NE(make.status, 0);
  // The message must repeat the name byte for byte in UTF-8, so a name converted to another
  // encoding or with replaced letters fails here.
  EXPECT_NE(make.err.find(utf8(missing)), std::string::npos) << make.err;
  EXPECT_FALSE(fs::exists(dir_ / "out.pdb"));
}

TEST_F(CliPaths, PathsLongerThan260CharactersWork) {
  fs::path folder = dir_;
  for (int level = 0; level < 6; ++level) {
    // Each level adds a separator and 48 equal letters, "aaa..." down to "fff...", so six add 6 *
    // 49 = 294 characters while each single name stays short.
    folder /= std::string(48, static_cast<char>('a' + level));
  }
  // Guards the premise: with 294 characters added, the temporary folder's own path must have at
  // least 7, otherwise the test stops here.
  ASSERT_GT(utf8(folder).size(), 300u);
  const fs::path jpeg = copyFixture("quad_progressive.jpg", folder, "photo.jpg");
  const fs::path database = folder / "photos.pdb";

  const ProcessRun make = cli({"make", utf8(database), utf8(jpeg)});
  ASSERT_EQ(make.status, 0) << make.err;
  EXPECT_EQ(fs::file_size(database), kDatabaseHeaderBytes + kDatabaseBytesPerPhoto);

  const ProcessRun extract = cli({"extract", utf8(database), utf8(folder / "out")});
  ASSERT_EQ(extract.status, 0) << extract.err;
  EXPECT_TRUE(fs::is_regular_file(folder / "out" / "2001.png"));
}

TEST_F(CliPaths, ASaveReplacesAnOlderDatabaseInOneStep) {
  const fs::path jpeg = copyFixture("quad.jpg", dir_, "a.jpg");
  const fs::path gif = copyFixture("quad.gif", dir_, "b.gif");
  const fs::path database = dir_ / "photos.pdb";
  ASSERT_EQ(cli({"make", utf8(database), utf8(jpeg)}).status, 0);
  ASSERT_EQ(fs::file_size(database), kDatabaseHeaderBytes + kDatabaseBytesPerPhoto);

  // Without -o, add writes back to the database it read, so this save lands on the existing file.
  const ProcessRun add = cli({"add", utf8(database), utf8(gif)});
  ASSERT_EQ(add.status, 0) << add.err;
  EXPECT_EQ(fs::file_size(database), kDatabaseHeaderBytes + 2 * kDatabaseBytesPerPhoto);
  // The exact set also fails on a leftover working copy or a backup beside the database.
  EXPECT_EQ(filesUnder(dir_), (std::set<fs::path>{"a.jpg", "b.gif", "photos.pdb"}));
}

}  // namespace
