#include "support/fatal.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/common/platform.h"
#ifdef _WIN32
#include "tests/common/run_process.h"
#include "tests/common/temp_dir.h"
#endif

namespace {

struct ChildReport {
  std::string stderrBytes;
  bool exited = false;
  int status = -1;
};

#ifndef _WIN32
// Runs report in a child process whose standard error goes into a pipe; returns what it wrote
// and how it ended.
ChildReport runInChild(const std::function<void()>& report) {
  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[1]);
    report();
    _exit(254);  // the report returned: never expected
  }
  close(pipeEnds[1]);
  ChildReport result;
  char chunk[4096];
  ssize_t got = 0;
  while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) {
      result.stderrBytes.append(chunk, static_cast<std::size_t>(got));
    }
  }
  close(pipeEnds[0]);
  int waitStatus = 0;
  EXPECT_EQ(waitpid(child, &waitStatus, 0), child);
  result.exited = WIFEXITED(waitStatus);
  result.status = result.exited ? WEXITSTATUS(waitStatus) : -1;
  return result;
}
#else
// Windows has no fork(): the child is this test program again, started for the one test that is
// running, with QUENDREL_FATAL_CHILD set; there runInChild runs the report itself. The C runtime
// writes stderr in text mode, "\r\n" for each line end; the parent reads the lines back with
// "\n" alone so that the expectations hold on both systems.
constexpr const char* kChildVariable = "QUENDREL_FATAL_CHILD";

ChildReport runInChild(const std::function<void()>& report) {
  if (std::getenv(kChildVariable) != nullptr) {
    report();
    std::_Exit(254);  // the report returned: never expected
  }
  wchar_t self[32768];
  const DWORD length = GetModuleFileNameW(nullptr, self, 32768);
  const std::string program = std::filesystem::path(std::wstring(self, length)).string();
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const TempDir folder;
  setEnvironment(kChildVariable, "1");
  const ProcessRun run = runProcess(program, {filter}, folder.path());
  setEnvironment(kChildVariable, nullptr);
  ChildReport result;
  for (std::size_t i = 0; i < run.err.size(); ++i) {
    if (!(run.err[i] == '\r' && i + 1 < run.err.size() && run.err[i + 1] == '\n')) {
      result.stderrBytes += run.err[i];
    }
  }
  result.exited = run.status >= 0;
  result.status = run.status;
  return result;
}
#endif

TEST(FatalError, WritesBellFrameMessageAndExitsWithStatus) {
  const ChildReport report =
      runInChild([] { fatalError(199, "Out of memory appending to image"); });
  ASSERT_TRUE(report.exited);
  EXPECT_EQ(report.status, 199);
  EXPECT_EQ(report.stderrBytes, "\a\n\nOut of memory appending to image!\n");
}

TEST(FatalError, SubstitutesArgumentsWithoutCuttingTheMessage) {
  const std::string longName(10000, 'x');
  const ChildReport report =
      runInChild([&] { fatalError(3, "I cannot write %s as file %u", longName.c_str(), 7u); });
  EXPECT_EQ(report.status, 3);
  EXPECT_EQ(report.stderrBytes, "\a\n\nI cannot write " + longName + " as file 7!\n");
}

TEST(FatalError, StatusZeroWritesNoBell) {
  const ChildReport report = runInChild([] { fatalError(0, "quiet"); });
  ASSERT_TRUE(report.exited);
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.stderrBytes, "\nquiet!\n");
}

TEST(FatalError, NullFormatWritesOnlyTheBell) {
  const ChildReport report = runInChild([] { fatalError(5, nullptr); });
  EXPECT_EQ(report.status, 5);
  EXPECT_EQ(report.stderrBytes, "\a\n");
}

TEST(FatalError, EmptyFormatWritesBellAndOneLineEnd) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"  // the empty format is the case under test
  const ChildReport report = runInChild([] { fatalError(6, ""); });
#pragma GCC diagnostic pop
  EXPECT_EQ(report.status, 6);
  EXPECT_EQ(report.stderrBytes, "\a\n\n");
}

TEST(FatalError, ExitHandlersRunAndStreamsAreFlushed) {
  const ChildReport report = runInChild([] {
    std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16);  // only exit() flushes this buffer
    std::atexit([] { std::fputs("[exit handler]", stderr); });
    fatalError(9, "buffered");
  });
  EXPECT_EQ(report.status, 9);
  EXPECT_EQ(report.stderrBytes, "\a\n\nbuffered!\n[exit handler]");
}

TEST(FatalSystemError, ExitsWithErrno) {
  const ChildReport report = runInChild([] {
    errno = ENOENT;
    fatalSystemError("I cannot write %s", "photos.pdb");
  });
  ASSERT_TRUE(report.exited);
  EXPECT_EQ(report.status, ENOENT);
  EXPECT_EQ(report.stderrBytes, "\a\n\nI cannot write photos.pdb!\n");
}

TEST(FatalSystemError, ErrnoZeroExitsWith100) {
  const ChildReport report = runInChild([] {
    errno = 0;
    fatalSystemError("I cannot open %s", "tmp~1278.tmp");
  });
  EXPECT_EQ(report.status, 100);
  EXPECT_EQ(report.stderrBytes, "\a\n\nI cannot open tmp~1278.tmp!\n");
}

TEST(FatalSystemError, StatusIsTakenBeforeWriting) {
  // A stderr that fails every write sets errno during the report; the status stays the one
  // read at the call.
  const ChildReport report = runInChild([] {
    close(STDERR_FILENO);
    errno = EACCES;
    fatalSystemError("unseen %s", "message");
  });
  EXPECT_EQ(report.status, EACCES);
  EXPECT_EQ(report.stderrBytes, "");
}

TEST(SystemErrorStatus, IsErrnoOr100) {
  errno = EIO;
  EXPECT_EQ(systemErrorStatus(), EIO);
  errno = 0;
  EXPECT_EQ(systemErrorStatus(), 100);
}

}  // namespace
