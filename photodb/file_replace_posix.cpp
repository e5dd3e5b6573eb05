#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "photodb/file_replace.h"

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) {
      const int saved = errno;
      ::close(fd_);
      errno = saved;
    }
  }
  int get() const { return fd_; }
  // Closes now; false (errno set) when the close reported a failure of an earlier write.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The whole file behind fd from its start; false with errno set on a read error.
bool readAll(int fd, std::vector<char>* bytes) {
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    return false;
  }
  bytes->resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t got =
        pread(fd, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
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

// bytes as the whole contents of the file behind fd; false with errno set.
bool writeAll(int fd, const std::vector<char>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      if (put == 0) {
        errno = EIO;
      }
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
}

}  // namespace

bool readReplacedFile(const std::string& path, ReplacedFile* facts) {
  *facts = ReplacedFile{};
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    return errno == ENOENT;
  }
  facts->exists = true;
  facts->regular = S_ISREG(info.st_mode);
  facts->links = static_cast<std::uint64_t>(info.st_nlink);
  facts->mode = static_cast<std::uint32_t>(info.st_mode & 07777);
  facts->owner = static_cast<std::int64_t>(info.st_uid);
  facts->group = static_cast<std::int64_t>(info.st_gid);
  return true;
}

bool takeOverFileFacts(std::FILE* stream, const ReplacedFile& facts) {
  const int fd = fileno(stream);
  if (fd < 0) {
    return false;
  }
  // Only the owner (or root) may hand a file to someone else; when that is refused the new file
  // is the saver's, as with any program that writes a new file, and its mode is still kept.
  if (fchown(fd, static_cast<uid_t>(facts.owner), static_cast<gid_t>(facts.group)) != 0) {
    if (fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(facts.group)) != 0) {
      errno = 0;
    }
  }
  // After fchown, which clears the set-user-id and set-group-id bits.
  return fchmod(fd, static_cast<mode_t>(facts.mode)) == 0;
}

bool overwriteInPlace(const std::string& source, const std::string& destination) {
  std::vector<char> fresh;
  {
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0 || !readAll(in.get(), &fresh)) {
      return false;
    }
  }
  Descriptor out(::open(destination.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  std::vector<char> old;
  if (out.get() < 0 || !readAll(out.get(), &old)) {
    return false;
  }
  // Reserving the blocks first turns a full disk or a file-size limit into a refusal before any
  // byte changes. File systems that cannot reserve say so, and the write below is the test.
  if (fresh.size() > old.size()) {
    const int reserved = posix_fallocate(out.get(), 0, static_cast<off_t>(fresh.size()));
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
      // A reservation that got part of the way may have lengthened the file.
      if (ftruncate(out.get(), static_cast<off_t>(old.size())) != 0) {
        writeAll(out.get(), old);
      }
      errno = reserved;
      return false;
    }
  }
  if (!writeAll(out.get(), fresh)) {
    const int failure = errno;
    writeAll(out.get(), old);
    errno = failure;
    return false;
  }
  return out.close();
}

const char* temporaryFolderVariable() {
  return "TMPDIR";
}
