// The indexed BMP reader on arbitrary bytes: open, size, every row in batches of varying size,
// close.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "photodb/bmp_reader.h"

namespace {

// Rows of more than this many bytes are not read; the reader handles them the same way.
constexpr std::uint64_t kMaxBufferBytes = 1u << 22;

const std::string& inputPath() {
  static const std::string path = [] {
    char name[] = "/tmp/fuzz_bmpreader_XXXXXX";
    const int descriptor = mkstemp(name);
    if (descriptor < 0) {
      std::abort();
    }
    close(descriptor);
    std::atexit([] { unlink(inputPath().c_str()); });
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(inputPath().c_str(), "wb");
  if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size) ||
      std::fclose(file) != 0) {
    std::abort();
  }

  BmpReader reader;
  if (bmpOpen(&reader, inputPath().c_str()) != 1) {
    if (reader.descriptor != -1) {
      std::abort();
    }
    return 0;
  }
  BmpCloseGuard guard{&reader};
  std::int32_t width = 0;
  std::int32_t height = 0;
  if (bmpGetSize(&reader, &width, &height) != 1 || width <= 0 || height <= 0) {
    std::abort();
  }
  const std::uint32_t batch = size != 0 ? 1 + data[size - 1] % 7 : 1;
  if (std::uint64_t{batch} * static_cast<std::uint32_t>(width) > kMaxBufferBytes) {
    return 0;
  }
  std::vector<std::uint8_t> rows(std::size_t{batch} * static_cast<std::uint32_t>(width));
  std::uint64_t total = 0;
  while (const std::uint32_t got = bmpReadRows(&reader, batch, rows.data())) {
    if (got > batch) {
      std::abort();
    }
    total += got;
  }
  if (total > static_cast<std::uint32_t>(height)) {
    std::abort();
  }
  return 0;
}
