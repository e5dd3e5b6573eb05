// A fresh directory under the system's temporary directory, removed with everything in it when
// the object goes. Every test that needs files of its own takes its folder from here.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/common/platform.h"

class TempDir {
 public:
  TempDir() : path_(makeTempFolder("quendrel-test-")) {}
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

  // Writes bytes to name inside the directory and returns the full path.
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string full = file(name);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << "cannot write " << full;
    return full;
  }

 private:
  std::filesystem::path path_;
};

// A test with a folder of its own, whose "tmp" folder is the system's temporary folder while the
// test runs: the intermediate files a save makes land where the test sees them, and go with it.
class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "tmp");
    const char* old = std::getenv(kTempFolderVariable);
    oldTempFolder_ = old != nullptr ? old : "";
    setEnvironment(kTempFolderVariable, (dir_ / "tmp").string().c_str());
  }
  void TearDown() override {
    setEnvironment(kTempFolderVariable, oldTempFolder_.empty() ? nullptr : oldTempFolder_.c_str());
  }

  TempDir temp_;
  std::filesystem::path dir_ = temp_.path();

 private:
  std::string oldTempFolder_;
};

inline std::vector<std::uint8_t> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
