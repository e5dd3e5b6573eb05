// Files named by UTF-8 paths. Inside the program every path is a UTF-8 string; these calls hand
// it to the system in the form the system wants: unchanged on POSIX; on Windows as UTF-16, and a
// path longer than the classic limit of 260 characters made absolute and given the long-path
// prefix (\\?\), which lifts that limit. One file per platform implements them
// (native_file_posix.cpp, native_file_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// The path for std::filesystem and the calls below.
std::filesystem::path pathFromUtf8(std::string_view utf8Path);

// The UTF-8 form of a path, for messages and for the calls that take UTF-8: the long-path prefix
// that pathFromUtf8 may have added is taken off again.
std::string utf8FromPath(const std::filesystem::path& path);

// std::fopen for a path. mode is fopen's; "wbx" creates the file exclusively on every platform
// (nullptr with errno EEXIST when something is there). nullptr with errno set on failure.
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

// Puts the file from in the place of to in one step, replacing a file that is there; both are in
// the same folder. On failure (false, errno set) to is as it was and from is still there.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Unbuffered reading through a descriptor, for readers that take a file a few bytes at a time.
// openReadOnlyDescriptor gives -1 with errno set on failure.
int openReadOnlyDescriptor(const char* utf8Path);
// Like read(): the number of bytes read, 0 at the end, -1 with errno set on failure.
std::int64_t readSome(int descriptor, void* buffer, std::size_t size);
// Moves to offset bytes from the start (whence SEEK_SET) or from here (SEEK_CUR); false on
// failure.
bool seekTo(int descriptor, std::int64_t offset, int whence);
void closeDescriptor(int descriptor);

// Makes a write past the process's file-size limit fail (errno EFBIG) instead of ending the
// process, so that a save beyond the limit reports its failure and leaves the old file alone.
// Called once at start-up, before any file is written.
void failWritesPastTheFileSizeLimit();
