// Runs a program without a shell, as a user would from a terminal or a Windows console, and
// collects its exit status and what it wrote. Arguments are UTF-8 on both kinds of system.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/file_bytes.h"

#ifdef _WIN32
#include "support/windows_api.h"
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// Starts a child with its output and error redirected to two files, waits for it to end, then
// reads both files back and deletes them. On Windows the helpers in run_process_detail widen and
// quote the arguments into one command line and open handles the child inherits; elsewhere fork
// and execv take the strings as they are. Files rather than pipes let the child write any amount
// without blocking while the parent only waits. The file names are fixed, so runs that overlap
// need different folders.
struct ProcessRun {
  // Stays -1 when the program could not be started or waited for.
  int status = -1;
  std::string out;
  std::string err;
};

#ifdef _WIN32
namespace run_process_detail {

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
inline std::wstring quoted(const std::wstring& argument) {
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
    } else if (c == L'"') {
      result.append(2 * backslashes + 1, L'\\');
      backslashes = 0;
    } else {
      backslashes = 0;
    }
    result += c;
  }
  result.append(backslashes, L'\\');
  return result + L"\"";
}

inline HANDLE inheritableFile(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace run_process_detail
#endif

// Runs program with args; its standard output and error go through files in folder.
inline ProcessRun runProcess(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& folder) {
  const std::filesystem::path outFile = folder / "process-out.txt";
  const std::filesystem::path errFile = folder / "process-err.txt";
  ProcessRun run;
#ifdef _WIN32
  using namespace run_process_detail;
  std::wstring line = quoted(wideFromUtf8(program));
  for (const std::string& arg : args) {
    line += L" " + quoted(wideFromUtf8(arg));
  }
  HANDLE out = inheritableFile(outFile);
  HANDLE err = inheritableFile(errFile);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const std::wstring application = wideFromUtf8(program);
  // Under load, Wine now and then fails to start a program with ERROR_INTERNAL_ERROR, and starts
  // it at the next try; no other failure is tried again.
  BOOL started = FALSE;
  for (int attempt = 0; attempt < 3 && started == FALSE; ++attempt) {
    if (attempt > 0) {
      Sleep(100);
    }
    started = CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             nullptr, &startup, &process);
    if (started == FALSE && GetLastError() != ERROR_INTERNAL_ERROR) {
      break;
    }
  }
  if (started != FALSE) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
  }
  CloseHandle(out);
  CloseHandle(err);
#else
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
      _exit(127);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int raw = 0;
  if (child < 0 || waitpid(child, &raw, 0) != child) {
    ADD_FAILURE() << "cannot run " << program;
  } else {
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
  }
#endif
  run.out = test_files::readFile(outFile);
  run.err = test_files::readFile(errFile);
  std::error_code ignored;
  std::filesystem::remove(outFile, ignored);
  std::filesystem::remove(errFile, ignored);
  return run;
}
