// Replacing a file safely: the complete new contents are written beside it, flushed to the disk
// and put in its place in one step, so that a crash, a power cut or a failed write leaves either
// the old file or the new one; a file with several hard links is rewritten in place instead and
// put back as it was when that fails. A lock keeps two programs that both read and then replace
// the file from losing each other's change, and the file is replaced only while it is still the
// one that was read.
//
// The policy is written once, in file_replace.cpp. What differs between platforms are the
// primitives of FileCalls (file_replace_posix.cpp, file_replace_windows.cpp), which are also where
// a test makes a call fail.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// What the file system tells of a file.
struct FileFacts {
  bool exists = false;      // something is at the path
  bool regular = false;     // ... and it is a regular file
  std::uint64_t links = 0;  // its hard links
  std::uint32_t mode = 0;   // its permission bits
  std::int64_t owner = -1;  // its owner and group, where the platform has them
  std::int64_t group = -1;
  std::uint64_t device = 0;  // device (volume) and file number: which file it is
  std::uint64_t fileId = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // the time of its last change, in the platform's finest unit
};

// Whether after still is the file before was, unchanged: the same file (or still no file), of the
// same size and last changed at the same time.
bool sameFileUnchanged(const FileFacts& before, const FileFacts& after);

// An open file of the platform: a descriptor on POSIX, a HANDLE on Windows.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

// The platform's file calls that replacing a file is made of. Each answers false (or kNoHandle,
// or -1) with errno set on failure. A test derives from it to make a chosen call fail.
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  // The facts of the file at path itself (a symbolic link is not followed). A missing file is no
  // failure: exists stays false.
  virtual bool facts(const std::filesystem::path& path, FileFacts* facts);
  virtual bool handleFacts(NativeHandle file, FileFacts* facts);
  // The file under an open stream; the stream keeps it.
  virtual NativeHandle handleOf(std::FILE* stream);
  // Opens an existing file for reading and writing, never through a symbolic link.
  virtual NativeHandle openExisting(const std::filesystem::path& path);
  // Opens the file for taking a lock on it, creating it when create is set.
  virtual NativeHandle openForLock(const std::filesystem::path& path, bool create);
  // Takes an exclusive lock on the open file without waiting: false with errno EWOULDBLOCK when
  // another open of it holds one. Closing the handle releases it.
  virtual bool tryLock(NativeHandle file);
  // One read or write at offset, as pread and pwrite: the count of bytes moved, -1 on failure.
  virtual std::int64_t readAt(NativeHandle file, std::uint64_t offset, void* bytes,
                              std::size_t size);
  virtual std::int64_t writeAt(NativeHandle file, std::uint64_t offset, const void* bytes,
                               std::size_t size);
  // Makes room for size bytes before any is written (the file may grow to size); true where the
  // file system cannot reserve, since the writes are then the test.
  virtual bool reserve(NativeHandle file, std::uint64_t size);
  virtual bool truncate(NativeHandle file, std::uint64_t size);
  // Puts everything written to the file on the disk.
  virtual bool flush(NativeHandle file);
  virtual bool close(NativeHandle file);
  // Gives the file the permission bits of facts, and its owner and group where allowed.
  virtual bool takeOverOwnerAndMode(NativeHandle file, const FileFacts& facts);
  // Puts from in the place of to in one step (both in one folder), replacing to, and writes the
  // change through to the disk where the platform does that in the same call (support's
  // replaceFile).
  virtual bool rename(const std::filesystem::path& from, const std::filesystem::path& to);
  // Puts the folder's list of names on the disk, so that a rename in it survives a power cut.
  virtual bool flushFolder(const std::filesystem::path& folder);
  virtual bool remove(const std::filesystem::path& path);
};

// The platform's calls.
FileCalls& platformFileCalls();

// The environment variable that chooses the system's temporary folder, for messages.
const char* temporaryFolderVariable();

// A file name that no other process is likely to pick: prefix, 12 random hex digits, suffix.
std::filesystem::path uniqueName(const std::filesystem::path& directory, const std::string& prefix,
                                 const std::string& suffix);

// A new file created exclusively (never an existing one, never through a link planted there),
// open for binary writing, and removed again on destruction unless keep() was called.
class ExclusiveFile {
 public:
  ExclusiveFile() = default;
  ExclusiveFile(const ExclusiveFile&) = delete;
  ExclusiveFile& operator=(const ExclusiveFile&) = delete;
  ~ExclusiveFile();

  // Creates the file under a fresh name in directory; false (errno set) when that fails.
  bool create(const std::filesystem::path& directory, const std::string& prefix,
              const std::string& suffix);
  std::FILE* stream() const { return stream_; }
  const std::filesystem::path& path() const { return path_; }
  // Closes the stream; false when the close (the final flush) failed.
  bool close();
  void keep() { kept_ = true; }

 private:
  static constexpr std::size_t kWriteBufferSize = std::size_t{1} << 20;
  std::filesystem::path path_;
  std::FILE* stream_ = nullptr;
  std::unique_ptr<char[]> buffer_;  // the stream's, freed after it is closed
  bool kept_ = false;
};

// The file a path finally names: symbolic links are followed one by one (a relative link from
// its own folder), up to a dangling one, which names the file to create. False with errno set for
// a loop or an unreadable link.
bool resolveLinks(const std::filesystem::path& path, std::filesystem::path* resolved);

// How long a second program waits for the first to finish replacing a file before giving up.
inline constexpr std::chrono::milliseconds kReplaceLockWait{5000};

// The lock that one program holds on replacing a file, from reading it to replacing it: a hidden
// lock file ".NAME.lock" beside the file (the file itself cannot carry the lock, since Windows
// refuses to rename over a file that is open, and the file is replaced by a rename). The lock file
// is removed on release; a waiting program that then finds it gone, or another in its place, tries
// again, so that two programs never both hold a lock. In a folder that takes no new file, where
// nothing can be renamed into place either, the file itself is locked.
class ReplaceLock {
 public:
  ReplaceLock() = default;
  ReplaceLock(ReplaceLock&& other) noexcept;
  ReplaceLock& operator=(ReplaceLock&& other) noexcept;
  ~ReplaceLock() { release(); }

  // Locks the file that path finally names, trying again until wait has passed. False with errno
  // EWOULDBLOCK when another program held the lock all that time, or with the reason when the
  // lock could not be taken at all.
  bool acquire(const std::string& path, std::chrono::milliseconds wait = kReplaceLockWait,
               FileCalls& calls = platformFileCalls());
  bool held() const { return handle_ != kNoHandle; }
  // The file the lock is on, links resolved.
  const std::filesystem::path& file() const { return file_; }
  void release();

 private:
  enum class Attempt { kDone, kWait, kFailed };
  // One try at locking path (the lock file, or the file itself where none can be made): kDone,
  // kWait while another program holds the lock, or kFailed with errno set.
  Attempt tryLockFile(const std::filesystem::path& lockPath);
  bool tryOnce(const std::filesystem::path& lockPath, bool create);

  FileCalls* calls_ = nullptr;
  NativeHandle handle_ = kNoHandle;
  std::filesystem::path file_;
  std::filesystem::path lockPath_;  // the lock file to remove on release; empty for the file itself
};

// The facts of the file path finally names (links resolved); false with errno set.
bool readFileFacts(const std::string& path, FileFacts* facts,
                   FileCalls& calls = platformFileCalls());

// Which step of a replace failed.
enum class ReplaceFailure {
  kNone,
  kOpen,     // the destination's folder or facts, or the new file, could not be reached or made
  kBusy,     // another program held the lock on the file for the whole wait
  kChanged,  // the file is no longer the one that was read
  kWrite,    // writing, flushing or putting the new file in place failed; the old file is as it was
  kClose,    // closing the new file failed; the old file is as it was
  kDamaged,  // rewriting in place failed and the old contents could not all be put back
};

struct ReplaceResult {
  ReplaceFailure failure = ReplaceFailure::kNone;
  int error = 0;  // errno of the failure
};

struct ReplaceRequest {
  std::string path;  // the file to replace, as named
  // Writes the complete new contents to the new file; false with errno set on failure.
  std::function<bool(std::FILE*)> write;
  // A lock the caller already holds on the file; without one the replace takes one of its own.
  const ReplaceLock* lock = nullptr;
  // The file as it was read: it is replaced only while it is still that file, unchanged.
  std::optional<FileFacts> expected;
  std::chrono::milliseconds lockWait = kReplaceLockWait;
  FileCalls* calls = nullptr;  // the platform's when null
};

// Replaces the file that request.path finally names (a symbolic link stays and its file is
// replaced) with the contents request.write produces, or leaves it as it was. The new file takes
// the old one's permission bits (and owner where allowed); it is flushed to the disk before it is
// renamed into place, and the folder after. A file with several hard links is rewritten in place,
// so every name sees the new contents. Temporary files that an earlier, interrupted replace of the
// same file left behind (".NAME.*.tmp", no longer locked by a writer) are removed.
ReplaceResult replaceFileContents(const ReplaceRequest& request);
