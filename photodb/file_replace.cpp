// The policy of replacing a file, over the platform's primitives: links, modes, the lock, the
// change check, stale temporary files, the flushes and the restore of a file rewritten in place.
#include "photodb/file_replace.h"

#include <cerrno>
#include <new>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "support/native_file.h"

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kLockRetryPause{20};
constexpr std::size_t kUniqueDigits = 12;

// Closes a handle of calls on leaving scope, keeping errno.
class ScopedHandle {
 public:
  ScopedHandle(FileCalls& calls, NativeHandle handle) : calls_(calls), handle_(handle) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() {
    if (handle_ != kNoHandle) {
      const int saved = errno;
      calls_.close(handle_);
      errno = saved;
    }
  }
  NativeHandle get() const { return handle_; }
  // Hands the handle over; it is no longer closed here.
  NativeHandle release() { return std::exchange(handle_, kNoHandle); }
  // Closes now and hands back the close's answer.
  bool close() {
    const NativeHandle handle = handle_;
    handle_ = kNoHandle;
    return calls_.close(handle);
  }

 private:
  FileCalls& calls_;
  NativeHandle handle_;
};

bool sameFile(const FileFacts& a, const FileFacts& b) {
  return a.exists && b.exists && a.device == b.device && a.fileId == b.fileId;
}

// Errors with which a folder refuses a new file.
bool folderTakesNoFile(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// The whole file behind handle from its start; false with errno set.
bool readAll(FileCalls& calls, NativeHandle handle, std::vector<char>* bytes) {
  FileFacts facts;
  if (!calls.handleFacts(handle, &facts)) {
    return false;
  }
  bytes->resize(static_cast<std::size_t>(facts.size));
  std::size_t done = 0;
  while (done < bytes->size()) {
    const std::int64_t got = calls.readAt(handle, done, bytes->data() + done, bytes->size() - done);
    if (got <= 0) {
      if (got == 0) {
        errno = EIO;  // the file shrank while it was read
      }
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// Writes size bytes from the start of the file; *written counts how far it got, so that a failure
// knows which bytes changed. False with errno set.
bool writeFromStart(FileCalls& calls, NativeHandle handle, const char* bytes, std::size_t size,
                    std::size_t* written) {
  *written = 0;
  while (*written < size) {
    const std::int64_t put = calls.writeAt(handle, *written, bytes + *written, size - *written);
    if (put <= 0) {
      if (put == 0) {
        errno = EIO;
      }
      return false;
    }
    *written += static_cast<std::size_t>(put);
  }
  return true;
}

// Puts the old contents back after a failed rewrite of which the first changed bytes were
// written: those bytes again, then the old length exactly (a reservation may have lengthened the
// file, a truncation shortened it). False when the file could not be made as it was.
bool putBack(FileCalls& calls, NativeHandle handle, const std::vector<char>& old,
             std::size_t changed) {
  std::size_t written = 0;
  bool restored =
      writeFromStart(calls, handle, old.data(), std::min(changed, old.size()), &written);
  FileFacts facts;
  if (!calls.handleFacts(handle, &facts) || facts.size != old.size()) {
    restored = calls.truncate(handle, old.size()) && restored;
  }
  return calls.flush(handle) && restored;
}

ReplaceResult failed(ReplaceFailure failure) {
  return ReplaceResult{failure, errno};
}

// Writes the finished file source over the contents of destination, so that every hard link of
// destination sees them; destination keeps its identity, mode and owner. Room for the new contents
// is reserved before the first byte changes; should writing fail even so, the old contents and
// length are put back.
ReplaceResult overwriteInPlace(FileCalls& calls, const fs::path& source,
                               const fs::path& destination) {
  std::vector<char> fresh;
  {
    ScopedHandle in(calls, calls.openExisting(source));
    if (in.get() == kNoHandle || !readAll(calls, in.get(), &fresh)) {
      return failed(ReplaceFailure::kWrite);
    }
  }
  ScopedHandle out(calls, calls.openExisting(destination));
  std::vector<char> old;
  if (out.get() == kNoHandle || !readAll(calls, out.get(), &old)) {
    return failed(ReplaceFailure::kOpen);
  }
  std::size_t changed = 0;
  bool done = fresh.size() <= old.size() || calls.reserve(out.get(), fresh.size());
  if (done) {
    done = writeFromStart(calls, out.get(), fresh.data(), fresh.size(), &changed);
  }
  if (done && fresh.size() < old.size()) {
    done = calls.truncate(out.get(), fresh.size());
    if (done) {
      changed = old.size();  // the bytes past the new end are gone too
    }
  }
  done = done && calls.flush(out.get());
  if (!done) {
    const int failure = errno;
    const bool restored = putBack(calls, out.get(), old, changed);
    errno = failure;
    return failed(restored ? ReplaceFailure::kWrite : ReplaceFailure::kDamaged);
  }
  // The new contents are on the disk: a failing close cannot take them back, and reporting a
  // failure would have the user save the same change twice.
  out.close();
  return ReplaceResult{};
}

bool isHexDigits(const std::string& text) {
  return text.size() == kUniqueDigits &&
         text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Removes the temporary files that earlier replaces of the file named name in folder left behind
// when they were killed. A replace still writing its temporary file holds a lock on it, and that
// file stays.
void removeStaleTemporaryFiles(FileCalls& calls, const fs::path& folder, const std::string& name) {
  const std::string prefix = "." + name + ".";
  const std::string suffix = ".tmp";
  std::error_code error;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string candidate = utf8FromPath(it->path().filename());
    if (candidate.size() == prefix.size() + kUniqueDigits + suffix.size() &&
        candidate.starts_with(prefix) && candidate.ends_with(suffix) &&
        isHexDigits(candidate.substr(prefix.size(), kUniqueDigits))) {
      stale.push_back(it->path());
    }
  }
  for (const fs::path& path : stale) {
    ScopedHandle file(calls, calls.openForLock(path, false));
    if (file.get() != kNoHandle && calls.tryLock(file.get())) {
      calls.remove(path);
    }
  }
}

// The new file beside destination, written, flushed and closed; its lock keeps other replaces
// from taking it for a leftover while it is written.
ReplaceResult writeNewFile(FileCalls& calls, const ReplaceRequest& request, const FileFacts& old,
                           ExclusiveFile& file) {
  const NativeHandle handle = calls.handleOf(file.stream());
  if (handle == kNoHandle) {
    return failed(ReplaceFailure::kOpen);
  }
  calls.tryLock(handle);  // where the file system has no locks, the replace lock still holds
  if (old.regular && !calls.takeOverOwnerAndMode(handle, old)) {
    return failed(ReplaceFailure::kWrite);
  }
  if (!request.write(file.stream()) || std::fflush(file.stream()) != 0 ||
      std::ferror(file.stream()) != 0 || !calls.flush(handle)) {
    return failed(ReplaceFailure::kWrite);
  }
  if (!file.close()) {
    return failed(ReplaceFailure::kClose);
  }
  return ReplaceResult{};
}

}  // namespace

// --- Facts, names, links ------------------------------------------------------------------------

bool sameFileUnchanged(const FileFacts& before, const FileFacts& after) {
  if (!before.exists || !after.exists) {
    return before.exists == after.exists;
  }
  return sameFile(before, after) && before.size == after.size && before.modified == after.modified;
}

bool FileCalls::rename(const fs::path& from, const fs::path& to) {
  return replaceFile(from, to);
}

fs::path uniqueName(const fs::path& directory, const std::string& prefix,
                    const std::string& suffix) {
  static std::mt19937_64 generator{std::random_device{}()};
  const std::uint64_t value = generator() & 0xFFFFFFFFFFFFull;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%012llx", static_cast<unsigned long long>(value));
  return directory / pathFromUtf8(prefix + digits + suffix);
}

ExclusiveFile::~ExclusiveFile() {
  close();
  if (!path_.empty() && !kept_) {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
}

bool ExclusiveFile::create(const fs::path& directory, const std::string& prefix,
                           const std::string& suffix) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = uniqueName(directory, prefix, suffix);
    stream_ = openFile(candidate, "wbx");
    if (stream_ != nullptr) {
      path_ = candidate;
      // A database of thousands of photos goes out in writes of a megabyte, not in a few for
      // every record; without the memory the stream keeps its own small buffer.
      buffer_ = std::unique_ptr<char[]>(new (std::nothrow) char[kWriteBufferSize]);
      if (buffer_ != nullptr) {
        std::setvbuf(stream_, buffer_.get(), _IOFBF, kWriteBufferSize);
      }
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
  return false;
}

bool ExclusiveFile::close() {
  if (stream_ == nullptr) {
    return true;
  }
  const int result = std::fclose(stream_);
  stream_ = nullptr;
  return result == 0;
}

bool resolveLinks(const fs::path& path, fs::path* resolved) {
  constexpr int kMaxLinks = 40;  // as many as the system follows before it reports a loop
  fs::path current = path;
  for (int followed = 0; followed <= kMaxLinks; ++followed) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(current, error))) {
      *resolved = current;
      return true;
    }
    const fs::path target = fs::read_symlink(current, error);
    if (error) {
      errno = error.value();
      return false;
    }
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  errno = ELOOP;
  return false;
}

bool readFileFacts(const std::string& path, FileFacts* facts, FileCalls& calls) {
  fs::path file;
  return resolveLinks(pathFromUtf8(path), &file) && calls.facts(file, facts);
}

// --- The lock -----------------------------------------------------------------------------------

ReplaceLock::ReplaceLock(ReplaceLock&& other) noexcept {
  *this = std::move(other);
}

ReplaceLock& ReplaceLock::operator=(ReplaceLock&& other) noexcept {
  if (this != &other) {
    release();
    calls_ = other.calls_;
    handle_ = std::exchange(other.handle_, kNoHandle);
    file_ = std::move(other.file_);
    lockPath_ = std::move(other.lockPath_);
  }
  return *this;
}

void ReplaceLock::release() {
  if (handle_ == kNoHandle) {
    return;
  }
  // Removed while still held: a program waiting on this lock file then finds it gone and makes a
  // new one, rather than taking a lock on a file no one else will see.
  if (!lockPath_.empty()) {
    calls_->remove(lockPath_);
  }
  calls_->close(std::exchange(handle_, kNoHandle));
  lockPath_.clear();
}

bool ReplaceLock::tryOnce(const fs::path& lockPath, bool create) {
  ScopedHandle handle(*calls_, calls_->openForLock(lockPath, create));
  if (handle.get() == kNoHandle || !calls_->tryLock(handle.get())) {
    return false;
  }
  // The holder before us may have removed the file we opened, or another program put a new one
  // in its place: a lock on that file locks nothing, so try again.
  FileFacts locked;
  FileFacts named;
  if (!calls_->handleFacts(handle.get(), &locked) || !calls_->facts(lockPath, &named) ||
      !sameFile(locked, named)) {
    errno = EWOULDBLOCK;
    return false;
  }
  handle_ = handle.release();
  return true;
}

ReplaceLock::Attempt ReplaceLock::tryLockFile(const fs::path& lockPath) {
  // A lock file that cannot be made although none is there is either one that its holder removed
  // while it was being opened (Windows refuses opens of a file being removed until its last handle
  // closes, then the name is free) or a folder that takes no new file. Only a second refusal, with
  // still no lock file there, tells the folder.
  constexpr int kTries = 2;
  int error = 0;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (tryOnce(lockPath, true)) {
      lockPath_ = lockPath;
      return Attempt::kDone;
    }
    error = errno;
    if (error == EWOULDBLOCK || error == EAGAIN) {
      return Attempt::kWait;
    }
    // A lock file that is there but cannot be opened is one being removed: its holder is
    // finishing.
    FileFacts lockFile;
    if (!calls_->facts(lockPath, &lockFile) || lockFile.exists) {
      return Attempt::kWait;
    }
    if (!folderTakesNoFile(error)) {
      errno = error;
      return Attempt::kFailed;
    }
  }
  // Nothing can be made in this folder, so nothing can be renamed into it either: the file
  // itself carries the lock.
  if (tryOnce(file_, false)) {
    return Attempt::kDone;
  }
  if (errno == ENOENT) {
    return Attempt::kDone;  // nothing to lock, and nothing to save into: the replace says so
  }
  return errno == EWOULDBLOCK || errno == EAGAIN ? Attempt::kWait : Attempt::kFailed;
}

bool ReplaceLock::acquire(const std::string& path, std::chrono::milliseconds wait,
                          FileCalls& calls) {
  release();
  calls_ = &calls;
  if (!resolveLinks(pathFromUtf8(path), &file_)) {
    return false;
  }
  fs::path folder = file_.parent_path();
  const fs::path lockPath = (folder.empty() ? fs::path(".") : folder) /
                            pathFromUtf8("." + utf8FromPath(file_.filename()) + ".lock");
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const Attempt attempt = tryLockFile(lockPath);
    if (attempt != Attempt::kWait) {
      return attempt == Attempt::kDone;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      errno = EWOULDBLOCK;
      return false;
    }
    std::this_thread::sleep_for(kLockRetryPause);
  }
}

// --- Replacing ----------------------------------------------------------------------------------

ReplaceResult replaceFileContents(const ReplaceRequest& request) {
  FileCalls& calls = request.calls != nullptr ? *request.calls : platformFileCalls();
  fs::path destination;
  if (!resolveLinks(pathFromUtf8(request.path), &destination)) {
    return failed(ReplaceFailure::kOpen);
  }
  ReplaceLock ownLock;
  if (request.lock == nullptr && !ownLock.acquire(request.path, request.lockWait, calls)) {
    return failed(errno == EWOULDBLOCK ? ReplaceFailure::kBusy : ReplaceFailure::kOpen);
  }
  FileFacts old;
  if (!calls.facts(destination, &old)) {
    return failed(ReplaceFailure::kOpen);
  }
  if (request.expected && !sameFileUnchanged(*request.expected, old)) {
    errno = 0;
    return failed(ReplaceFailure::kChanged);
  }
  fs::path folder = destination.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  const std::string name = utf8FromPath(destination.filename());
  removeStaleTemporaryFiles(calls, folder, name);
  ExclusiveFile file;
  if (!file.create(folder, "." + name + ".", ".tmp")) {
    return failed(ReplaceFailure::kOpen);
  }
  if (const ReplaceResult written = writeNewFile(calls, request, old, file);
      written.failure != ReplaceFailure::kNone) {
    return written;
  }
  if (old.regular && old.links > 1) {
    return overwriteInPlace(calls, file.path(), destination);  // the new file goes with file
  }
  if (!calls.rename(file.path(), destination)) {
    return failed(ReplaceFailure::kWrite);
  }
  file.keep();
  // The new file is in place whatever this answers; where a folder cannot be flushed (some file
  // systems refuse) the rename is as durable as the system makes it.
  calls.flushFolder(folder);
  return ReplaceResult{};
}
