// On Windows the C runtime's stat sizes are 32 bits wide; _filelengthi64 gives the full size.
#include <io.h>

#include "photodb/stream_size.h"

bool streamFileSize(std::FILE* stream, std::uint64_t* size) {
  const int descriptor = _fileno(stream);
  if (descriptor < 0) {
    return false;
  }
  const __int64 length = _filelengthi64(descriptor);
  if (length < 0) {
    return false;
  }
  *size = static_cast<std::uint64_t>(length);
  return true;
}
