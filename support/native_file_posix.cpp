// Files named by UTF-8 paths on POSIX systems, where a path is bytes and UTF-8 passes unchanged.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "support/native_file.h"

std::filesystem::path pathFromUtf8(std::string_view utf8Path) {
  return std::filesystem::path(std::string(utf8Path));
}

std::string utf8FromPath(const std::filesystem::path& path) {
  return path.native();
}

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

int openReadOnlyDescriptor(const char* utf8Path) {
  // O_CLOEXEC keeps the descriptor out of programs this process starts: it is closed at their
  // exec.
  return open(utf8Path, O_RDONLY | O_CLOEXEC);
}

std::int64_t readSome(int descriptor, void* buffer, std::size_t size) {
  ssize_t got = 0;
  do {
    // A signal can interrupt read before a byte has arrived. Asking again keeps EINTR from
    // callers, so -1 stands for a real failure and 0 still means the end.
    got = read(descriptor, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

bool seekTo(int descriptor, std::int64_t offset, int whence) {
  return lseek(descriptor, static_cast<off_t>(offset), whence) >= 0;
}

void closeDescriptor(int descriptor) {
  close(descriptor);
}

void failWritesPastTheFileSizeLimit() {
  // The signal's default action ends the process. Ignoring it holds for the whole process, not for
  // one thread or file.
  std::signal(SIGXFSZ, SIG_IGN);
}
