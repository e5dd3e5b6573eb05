// What differs for the tests between POSIX systems and Windows (where the suite runs under Wine on
// the build machine): a test that needs a POSIX shell, fork(), or a Debian program as its oracle
// is skipped on Windows and says why; the environment is set through one call on both.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space, so no cap on it
// (ulimit -v, setrlimit) can be set under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUENDREL_NO_ADDRESS_SPACE_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUENDREL_NO_ADDRESS_SPACE_LIMIT 1
#endif
#endif

#ifdef _WIN32
#define QUENDREL_SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "not on Windows: " << (reason)
inline constexpr bool kTestsOnWindows = true;
#else
#define QUENDREL_SKIP_ON_WINDOWS(reason) static_cast<void>(0)
inline constexpr bool kTestsOnWindows = false;
#endif

// The variable the system's temporary folder is taken from (GetTempPathW reads TMP first).
inline constexpr const char* kTempFolderVariable = kTestsOnWindows ? "TMP" : "TMPDIR";

// Sets name to value, or removes it when value is null.
inline void setEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value != nullptr ? value : "");
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

// A new folder with a fresh name under the system's temporary folder.
inline std::filesystem::path makeTempFolder(const std::string& prefix) {
  static std::mt19937_64 generator{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        base / (prefix + std::to_string(generator() % 1000000000000ull));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      return candidate;
    }
  }
  ADD_FAILURE() << "cannot make a temporary folder under " << base.string();
  return base;
}
