// Replays every input kept in tests/data/photodb/regressions through the parser it crashed or
// hung: files named dbread-<defect> go through dbRead (and dbWrite when they read back),
// bmpreader-<defect> through the BMP reader. Under the sanitizers a defect that returns fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "photodb/bmp_reader.h"
#include "photodb/resource_db.h"
#include "tests/common/temp_dir.h"
#include "tests/photodb/resource_db_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> regressionInputs(const std::string& prefix) {
  std::vector<fs::path> inputs;
  for (const auto& item : fs::directory_iterator(QUENDREL_PHOTODB_REGRESSIONS_DIR)) {
    if (item.is_regular_file() && item.path().filename().string().rfind(prefix, 0) == 0) {
      inputs.push_back(item.path());
    }
  }
  return inputs;
}

TEST(PhotodbRegressions, TheFolderExists) {
  EXPECT_TRUE(fs::is_directory(QUENDREL_PHOTODB_REGRESSIONS_DIR));
}

TEST(PhotodbRegressions, DbReadInputs) {
  TempDir dir;
  const std::vector<fs::path> inputs = regressionInputs("dbread-");
  ASSERT_FALSE(inputs.empty()) << "no dbread- input kept";
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    ResourceDbPtr db;
    if (readDbFile(input.string(), db) > 0) {
      EXPECT_EQ(writeDbFile(db.get(), dir.file("rewritten.pdb")), 1);
    }
  }
}

TEST(PhotodbRegressions, BmpReaderInputs) {
  const std::vector<fs::path> inputs = regressionInputs("bmpreader-");
  ASSERT_FALSE(inputs.empty()) << "no bmpreader- input kept";
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    BmpReader reader;
    if (bmpOpen(&reader, input.string().c_str()) != 1) {
      EXPECT_EQ(reader.descriptor, -1);
      continue;
    }
    BmpCloseGuard guard{&reader};
    std::int32_t width = 0;
    std::int32_t height = 0;
    ASSERT_EQ(bmpGetSize(&reader, &width, &height), 1);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    if (width > (1 << 20)) {
      continue;  // rows this long cannot be in a kept input; the buffer would only waste memory
    }
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * 7);
    std::uint64_t total = 0;
    while (const std::uint32_t got = bmpReadRows(&reader, 7, rows.data())) {
      total += got;
    }
    EXPECT_LE(total, static_cast<std::uint64_t>(height));
  }
}

}  // namespace
