// What differs for the tests between POSIX systems and Windows (where the suite runs under Wine on
// the build machine): a test that needs a POSIX shell, fork(), or a Debian program as its oracle
// is skipped on Windows and says why; the environment, child processes and the file system's
// owners are reached through calls that exist on both. Only this file asks which system it is.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
#define QUENDREL_ONLY_ON_WINDOWS(reason) static_cast<void>(0)
inline constexpr bool kTestsOnWindows = true;
#else
#define QUENDREL_SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#define QUENDREL_ONLY_ON_WINDOWS(reason) GTEST_SKIP() << "only on Windows: " << (reason)
inline constexpr bool kTestsOnWindows = false;
#endif

// Whether a test can run part of its work in a child process (fork(), which Windows lacks).
inline constexpr bool kTestsCanFork = !kTestsOnWindows;
// Whether that child's address space can be capped: not on Windows, nor under a sanitizer.
#ifdef QUENDREL_NO_ADDRESS_SPACE_LIMIT
inline constexpr bool kCanCapAddressSpace = false;
#else
inline constexpr bool kCanCapAddressSpace = !kTestsOnWindows;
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

// Runs check in a child process and tells whether it answered true. With addressSpaceHeadroom,
// where kCanCapAddressSpace, the child's address space is first capped at what it uses now plus
// that many bytes, so that code allocating for a huge claimed picture fails there instead of
// succeeding on a large machine. Only where kTestsCanFork.
inline testing::AssertionResult passesInChild(const std::function<bool()>& check,
                                              std::uint64_t addressSpaceHeadroom = 0) {
#ifdef _WIN32
  static_cast<void>(check);
  static_cast<void>(addressSpaceHeadroom);
  return testing::AssertionFailure() << "no child processes on Windows";
#else
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) {
    return testing::AssertionFailure() << "fork failed";
  }
  if (child == 0) {
    if (kCanCapAddressSpace && addressSpaceHeadroom != 0) {
      long pages = 0;
      if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) {
          pages = 0;
        }
        std::fclose(statm);
      }
      const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                         static_cast<rlim_t>(addressSpaceHeadroom);
      const rlimit limit{cap, cap};
      setrlimit(RLIMIT_AS, &limit);
    }
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    return testing::AssertionFailure() << "waitpid failed";
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "the child ended with status " << status;
#endif
}

// Whether the tests run with the rights to give a file to another user (root on POSIX).
inline bool runningAsRoot() {
#ifdef _WIN32
  return false;
#else
  return geteuid() == 0;
#endif
}

// Who owns a file and which file it is, as the system tells; -1 and 0 where it does not.
struct FileOwnership {
  std::int64_t user = -1;
  std::int64_t group = -1;
  std::uint64_t fileNumber = 0;
};

inline FileOwnership fileOwnership(const std::filesystem::path& path) {
  FileOwnership owner;
#ifndef _WIN32
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    owner = {static_cast<std::int64_t>(info.st_uid), static_cast<std::int64_t>(info.st_gid),
             static_cast<std::uint64_t>(info.st_ino)};
  }
#else
  static_cast<void>(path);
#endif
  return owner;
}

// Gives the file to user and group; false where that is refused or there are no owners.
inline bool giveFileTo(const std::filesystem::path& path, int user, int group) {
#ifdef _WIN32
  static_cast<void>(path);
  static_cast<void>(user);
  static_cast<void>(group);
  return false;
#else
  return chown(path.c_str(), static_cast<uid_t>(user), static_cast<gid_t>(group)) == 0;
#endif
}

// Makes a FIFO at path (false on Windows, which has none).
inline bool makeFifo(const std::filesystem::path& path) {
#ifdef _WIN32
  static_cast<void>(path);
  return false;
#else
  return mkfifo(path.c_str(), 0600) == 0;
#endif
}

// Runs command through the system's shell and gives its exit status, or 1000 plus the signal
// that ended it; -1 on Windows, whose tests that need a POSIX shell are skipped.
inline int shellStatus(const std::string& command) {
#ifdef _WIN32
  static_cast<void>(command);
  return -1;
#else
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
#endif
}
