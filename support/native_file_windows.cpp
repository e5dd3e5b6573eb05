// Files named by UTF-8 paths on Windows: every name reaches the system as UTF-16 through the
// wide-character calls, and a long one with the \\?\ prefix that lifts the 260-character limit.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cwchar>
#include <thread>

#include "support/native_file.h"
#include "support/windows_api.h"

namespace {

// Beyond this length a path needs the prefix: MAX_PATH less the room CreateDirectoryW keeps for
// an 8.3 file name.
constexpr std::size_t kClassicLimit = MAX_PATH - 12;

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";

// The long-path form of path when it needs one: absolute (the prefix turns off the resolution of
// "." and ".." and of forward slashes, so GetFullPathNameW does that first) and prefixed; a share
// (\\server\share\...) takes the UNC form.
std::wstring extended(const std::wstring& path) {
  if (path.size() < kClassicLimit || path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) {
    return path;
  }
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) {
    return path;
  }
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) {
    return path;
  }
  full.resize(length);
  if (full.starts_with(L"\\\\")) {
    return std::wstring(kLongUncPrefix) + full.substr(2);
  }
  return std::wstring(kLongPrefix) + full;
}

// Windows refuses to replace a file that another program has open, even for a moment: a reader
// of the old contents (another quendrel-cli checking room, a list), a virus scanner or the search
// indexer looking at the file just written. Such a hold ends quickly, so a replace tries again for
// a while before it reports the refusal.
constexpr std::chrono::milliseconds kHeldFileWait{5000};
constexpr std::chrono::milliseconds kHeldFileRetryPause{10};

// Whether a refused replace of destination is one that waiting may end: access denied or a
// sharing violation on a file that is not marked read-only (that one stays refused).
bool heldByAnotherOpen(DWORD error, const std::wstring& destination) {
  if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
    return false;
  }
  const DWORD attributes = GetFileAttributesW(destination.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::filesystem::path pathFromUtf8(std::string_view utf8Path) {
  return std::filesystem::path(extended(wideFromUtf8(utf8Path)));
}

std::string utf8FromPath(const std::filesystem::path& path) {
  std::wstring_view native = path.native();
  if (native.starts_with(kLongUncPrefix)) {
    return "\\\\" + utf8FromWide(native.substr(kLongUncPrefix.size()));
  }
  if (native.starts_with(kLongPrefix)) {
    native.remove_prefix(kLongPrefix.size());
  }
  return utf8FromWide(native);
}

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
  const std::wstring name = extended(path.native());
  const std::wstring wideMode = wideFromUtf8(mode);
  if (wideMode.find(L'x') == std::wstring::npos) {
    return _wfopen(name.c_str(), wideMode.c_str());
  }
  // The C runtime's fopen does not know "x": an exclusive descriptor, then a stream on it.
  const int descriptor =
      _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
             _S_IREAD | _S_IWRITE);
  if (descriptor < 0) {
    return nullptr;
  }
  std::FILE* stream = _wfdopen(descriptor, L"wb");
  if (stream == nullptr) {
    const int error = errno;
    _close(descriptor);
    errno = error;
  }
  return stream;
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::wstring source = extended(from.native());
  const std::wstring destination = extended(to.native());
  const auto deadline = std::chrono::steady_clock::now() + kHeldFileWait;
  for (;;) {
    if (MoveFileExW(source.c_str(), destination.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
      return true;
    }
    const DWORD error = GetLastError();
    if (!heldByAnotherOpen(error, destination) || std::chrono::steady_clock::now() >= deadline) {
      errno = errnoFromWindows(error);
      return false;
    }
    std::this_thread::sleep_for(kHeldFileRetryPause);
  }
}

int openReadOnlyDescriptor(const char* utf8Path) {
  const std::wstring name = extended(wideFromUtf8(utf8Path));
  return _wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

std::int64_t readSome(int descriptor, void* buffer, std::size_t size) {
  // _read takes an unsigned int; a larger request reads in parts like a short read().
  constexpr std::size_t kMaxChunk = 1u << 30;
  return _read(descriptor, buffer, static_cast<unsigned>(size < kMaxChunk ? size : kMaxChunk));
}

bool seekTo(int descriptor, std::int64_t offset, int whence) {
  return _lseeki64(descriptor, offset, whence) >= 0;
}

void closeDescriptor(int descriptor) {
  _close(descriptor);
}

void failWritesPastTheFileSizeLimit() {
  // Windows has no file-size limit signal: a write past a quota simply fails.
}
