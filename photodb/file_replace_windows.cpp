// How a finished database takes the place of the old file on Windows. A Windows file carries no
// permission bits or owner for the new file to take over: the new file gets the access rules of
// its folder, as the old one did. The link count comes from the file's information, and a
// hard-linked file rewritten in place is lengthened before its first byte changes.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "photodb/file_replace.h"
#include "support/native_file.h"
#include "support/windows_api.h"

namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) {
      CloseHandle(handle_);
    }
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

bool failWithLastError() {
  errno = errnoFromWindows(GetLastError());
  return false;
}

Handle openExisting(const std::string& path, DWORD access, DWORD flags) {
  return Handle(CreateFileW(pathFromUtf8(path).c_str(), access,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, flags, nullptr));
}

bool moveTo(HANDLE file, std::uint64_t offset) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

// The whole file from its start; false with errno set on a read error.
bool readAll(HANDLE file, std::vector<char>* bytes) {
  LARGE_INTEGER size;
  if (GetFileSizeEx(file, &size) == 0 || !moveTo(file, 0)) {
    return failWithLastError();
  }
  bytes->resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < bytes->size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes->size() - done, 1u << 30));
    DWORD got = 0;
    if (ReadFile(file, bytes->data() + done, want, &got, nullptr) == 0) {
      return failWithLastError();
    }
    if (got == 0) {
      errno = EIO;  // the file shrank while it was read
      return false;
    }
    done += got;
  }
  return true;
}

// bytes as the whole contents of the file; false with errno set.
bool writeAll(HANDLE file, const std::vector<char>& bytes) {
  if (!moveTo(file, 0)) {
    return failWithLastError();
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD put = 0;
    if (WriteFile(file, bytes.data() + done, want, &put, nullptr) == 0 || put == 0) {
      return failWithLastError();
    }
    done += put;
  }
  if (!moveTo(file, bytes.size()) || SetEndOfFile(file) == 0 || FlushFileBuffers(file) == 0) {
    return failWithLastError();
  }
  return true;
}

}  // namespace

bool readReplacedFile(const std::string& path, ReplacedFile* facts) {
  *facts = ReplacedFile{};
  // The link itself, not what it names, and a folder as well as a file.
  Handle file = openExisting(path, FILE_READ_ATTRIBUTES,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (!file.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return true;
    }
    errno = errnoFromWindows(error);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(file.get(), &info) == 0) {
    return failWithLastError();
  }
  constexpr DWORD kNotRegular =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  facts->exists = true;
  facts->regular = (info.dwFileAttributes & kNotRegular) == 0;
  facts->links = info.nNumberOfLinks;
  facts->mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  return true;
}

bool takeOverFileFacts(std::FILE*, const ReplacedFile&) {
  return true;  // nothing to take over: see the top of this file
}

bool overwriteInPlace(const std::string& source, const std::string& destination) {
  std::vector<char> fresh;
  {
    Handle in = openExisting(source, GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
    if (!in.valid()) {
      return failWithLastError();
    }
    if (!readAll(in.get(), &fresh)) {
      return false;
    }
  }
  Handle out = openExisting(destination, GENERIC_READ | GENERIC_WRITE,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  std::vector<char> old;
  if (!out.valid()) {
    return failWithLastError();
  }
  if (!readAll(out.get(), &old)) {
    return false;
  }
  // Lengthening first turns a full disk into a refusal before any byte changes.
  if (fresh.size() > old.size()) {
    if (!moveTo(out.get(), fresh.size()) || SetEndOfFile(out.get()) == 0) {
      const int failure = errnoFromWindows(GetLastError());
      if (moveTo(out.get(), old.size())) {
        SetEndOfFile(out.get());
      }
      errno = failure;
      return false;
    }
  }
  if (!writeAll(out.get(), fresh)) {
    const int failure = errno;
    writeAll(out.get(), old);
    errno = failure;
    return false;
  }
  return true;
}

const char* temporaryFolderVariable() {
  return "TMP";
}
