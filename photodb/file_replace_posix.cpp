// The file calls of replacing a file on POSIX systems. Locks are flock() locks: they belong to the
// open file, not the process (closing another descriptor of the file does not drop them, as it
// does fcntl() locks), and Linux passes them to the server's lock manager on NFS.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "photodb/file_replace.h"

namespace {

int fd(NativeHandle file) {
  return static_cast<int>(file);
}

void factsFromStat(const struct stat& info, FileFacts* facts) {
  facts->exists = true;
  facts->regular = S_ISREG(info.st_mode);
  facts->links = static_cast<std::uint64_t>(info.st_nlink);
  facts->mode = static_cast<std::uint32_t>(info.st_mode & 07777);
  facts->owner = static_cast<std::int64_t>(info.st_uid);
  facts->group = static_cast<std::int64_t>(info.st_gid);
  facts->device = static_cast<std::uint64_t>(info.st_dev);
  facts->fileId = static_cast<std::uint64_t>(info.st_ino);
  facts->size = static_cast<std::uint64_t>(info.st_size);
#ifdef __APPLE__
  const struct timespec& changed = info.st_mtimespec;
#else
  const struct timespec& changed = info.st_mtim;
#endif
  facts->modified = static_cast<std::int64_t>(changed.tv_sec) * 1000000000 + changed.tv_nsec;
}

template <typename Call>
auto retryOnSignal(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace

bool FileCalls::facts(const std::filesystem::path& path, FileFacts* facts) {
  *facts = FileFacts{};
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR;
  }
  factsFromStat(info, facts);
  return true;
}

bool FileCalls::handleFacts(NativeHandle file, FileFacts* facts) {
  *facts = FileFacts{};
  struct stat info {};
  if (fstat(fd(file), &info) != 0) {
    return false;
  }
  factsFromStat(info, facts);
  return true;
}

NativeHandle FileCalls::handleOf(std::FILE* stream) {
  return fileno(stream);
}

NativeHandle FileCalls::openExisting(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
}

NativeHandle FileCalls::openForLock(const std::filesystem::path& path, bool create) {
  // flock needs no write access: a read-only file can be locked, and a lock file that another
  // user left behind after a crash can be taken over by anyone who may read it.
  return retryOnSignal([&] {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0644);
  });
}

bool FileCalls::tryLock(NativeHandle file) {
  return retryOnSignal([&] { return flock(fd(file), LOCK_EX | LOCK_NB); }) == 0;
}

std::int64_t FileCalls::readAt(NativeHandle file, std::uint64_t offset, void* bytes,
                               std::size_t size) {
  return retryOnSignal([&] { return pread(fd(file), bytes, size, static_cast<off_t>(offset)); });
}

std::int64_t FileCalls::writeAt(NativeHandle file, std::uint64_t offset, const void* bytes,
                                std::size_t size) {
  return retryOnSignal([&] { return pwrite(fd(file), bytes, size, static_cast<off_t>(offset)); });
}

bool FileCalls::reserve(NativeHandle file, std::uint64_t size) {
  const int result = posix_fallocate(fd(file), 0, static_cast<off_t>(size));
  if (result == 0 || result == EOPNOTSUPP || result == EINVAL) {
    return true;
  }
  errno = result;
  return false;
}

bool FileCalls::truncate(NativeHandle file, std::uint64_t size) {
  return retryOnSignal([&] { return ftruncate(fd(file), static_cast<off_t>(size)); }) == 0;
}

bool FileCalls::flush(NativeHandle file) {
  return retryOnSignal([&] { return fsync(fd(file)); }) == 0;
}

bool FileCalls::close(NativeHandle file) {
  return ::close(fd(file)) == 0;
}

bool FileCalls::takeOverOwnerAndMode(NativeHandle file, const FileFacts& facts) {
  // Only the owner (or root) may hand a file to someone else; when that is refused the new file
  // is the saver's, as with any program that writes a new file, and its mode is still kept.
  if (fchown(fd(file), static_cast<uid_t>(facts.owner), static_cast<gid_t>(facts.group)) != 0) {
    if (fchown(fd(file), static_cast<uid_t>(-1), static_cast<gid_t>(facts.group)) != 0) {
      errno = 0;
    }
  }
  // After fchown, which clears the set-user-id and set-group-id bits.
  return fchmod(fd(file), static_cast<mode_t>(facts.mode)) == 0;
}

bool FileCalls::flushFolder(const std::filesystem::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
  if (descriptor < 0) {
    return false;
  }
  const bool flushed = retryOnSignal([&] { return fsync(descriptor); }) == 0;
  ::close(descriptor);
  return flushed;
}

bool FileCalls::remove(const std::filesystem::path& path) {
  return ::unlink(path.c_str()) == 0;
}

FileCalls& platformFileCalls() {
  static FileCalls calls;
  return calls;
}

const char* temporaryFolderVariable() {
  return "TMPDIR";
}
