// The size of an open file on POSIX systems.
#include <sys/stat.h>

#include "photodb/stream_size.h"

bool streamFileSize(std::FILE* stream, std::uint64_t* size) {
  const int descriptor = fileno(stream);
  struct stat info {};
  if (descriptor < 0 || fstat(descriptor, &info) != 0 || info.st_size < 0) {
    return false;
  }
  *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}
