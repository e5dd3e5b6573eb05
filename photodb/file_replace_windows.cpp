// The file calls of replacing a file on Windows. A Windows file carries no permission bits or
// owner for the new file to take over: it gets the access rules of its folder, as the old one
// did. Locks are byte-range locks (LockFileEx) on one byte far past any file's end, so that they
// never keep anyone from reading or writing the contents; on a share the server keeps them. Every
// open lets others delete and rename the file, so that a lock file can be removed while waiting
// programs have it open.
#include <windows.h>

#include <io.h>
#include <algorithm>
#include <cerrno>

#include "photodb/file_replace.h"
#include "support/native_file.h"
#include "support/windows_api.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::uint64_t kLockOffset = std::uint64_t{1} << 62;

HANDLE handle(NativeHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

NativeHandle native(HANDLE file) {
  return file == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<NativeHandle>(file);
}

bool failWithLastError() {
  errno = errnoFromWindows(GetLastError());
  return false;
}

NativeHandle openPath(const std::filesystem::path& path, DWORD access, DWORD disposition,
                      DWORD flags) {
  const HANDLE file = CreateFileW(pathFromUtf8(utf8FromPath(path)).c_str(), access, kShareAll,
                                  nullptr, disposition, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    failWithLastError();
  }
  return native(file);
}

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

bool setLength(NativeHandle file, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return SetFileInformationByHandle(handle(file), FileEndOfFileInfo, &end, sizeof end) != 0 ||
         failWithLastError();
}

void factsFromInformation(const BY_HANDLE_FILE_INFORMATION& info, FileFacts* facts) {
  constexpr DWORD kNotRegular =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  facts->exists = true;
  facts->regular = (info.dwFileAttributes & kNotRegular) == 0;
  facts->links = info.nNumberOfLinks;
  facts->mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  facts->device = info.dwVolumeSerialNumber;
  facts->fileId = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  facts->size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  facts->modified =
      static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                info.ftLastWriteTime.dwLowDateTime);
}

}  // namespace

bool FileCalls::facts(const std::filesystem::path& path, FileFacts* facts) {
  *facts = FileFacts{};
  // The link itself, not what it names, and a folder as well as a file.
  const NativeHandle file = openPath(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == kNoHandle) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  const bool known = handleFacts(file, facts);
  const int saved = errno;
  CloseHandle(handle(file));
  errno = saved;
  return known;
}

bool FileCalls::handleFacts(NativeHandle file, FileFacts* facts) {
  *facts = FileFacts{};
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle(file), &info) == 0) {
    return failWithLastError();
  }
  factsFromInformation(info, facts);
  return true;
}

NativeHandle FileCalls::handleOf(std::FILE* stream) {
  const intptr_t file = _get_osfhandle(_fileno(stream));
  return file == -1 ? kNoHandle : static_cast<NativeHandle>(file);
}

NativeHandle FileCalls::openExisting(const std::filesystem::path& path) {
  return openPath(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
}

NativeHandle FileCalls::openForLock(const std::filesystem::path& path, bool create) {
  // A lock file is hidden, as its leading dot hides it on other systems.
  return openPath(path, GENERIC_READ, create ? OPEN_ALWAYS : OPEN_EXISTING,
                  create ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL);
}

bool FileCalls::tryLock(NativeHandle file) {
  OVERLAPPED position = at(kLockOffset);
  if (LockFileEx(handle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                 &position) != 0) {
    return true;
  }
  const DWORD error = GetLastError();
  errno = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK
                                                                     : errnoFromWindows(error);
  return false;
}

std::int64_t FileCalls::readAt(NativeHandle file, std::uint64_t offset, void* bytes,
                               std::size_t size) {
  OVERLAPPED position = at(offset);
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (ReadFile(handle(file), bytes, want, &got, &position) == 0) {
    if (GetLastError() == ERROR_HANDLE_EOF) {
      return 0;
    }
    failWithLastError();
    return -1;
  }
  return got;
}

std::int64_t FileCalls::writeAt(NativeHandle file, std::uint64_t offset, const void* bytes,
                                std::size_t size) {
  OVERLAPPED position = at(offset);
  DWORD put = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (WriteFile(handle(file), bytes, want, &put, &position) == 0) {
    failWithLastError();
    return -1;
  }
  return put;
}

bool FileCalls::reserve(NativeHandle file, std::uint64_t size) {
  // Lengthening is the reservation: a full disk refuses it before any byte changes.
  return setLength(file, size);
}

bool FileCalls::truncate(NativeHandle file, std::uint64_t size) {
  return setLength(file, size);
}

bool FileCalls::flush(NativeHandle file) {
  return FlushFileBuffers(handle(file)) != 0 || failWithLastError();
}

bool FileCalls::close(NativeHandle file) {
  return CloseHandle(handle(file)) != 0 || failWithLastError();
}

bool FileCalls::takeOverOwnerAndMode(NativeHandle, const FileFacts&) {
  return true;  // nothing to take over: see the top of this file
}

bool FileCalls::flushFolder(const std::filesystem::path&) {
  return true;  // the rename wrote itself through (MOVEFILE_WRITE_THROUGH)
}

bool FileCalls::remove(const std::filesystem::path& path) {
  return DeleteFileW(pathFromUtf8(utf8FromPath(path)).c_str()) != 0 || failWithLastError();
}

FileCalls& platformFileCalls() {
  static FileCalls calls;
  return calls;
}

const char* temporaryFolderVariable() {
  return "TMP";
}
