// The indexed BMP reader on arbitrary bytes: open, size, every row in batches of varying size,
// close.
#include <sys/mman.h>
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

// The reader opens a path. The input lives in an anonymous memory file, reached through its
// descriptor's name under /proc: nothing is ever written to a folder, so a run that ends by a
// crash, a timeout or a kill leaves no file behind.
int inputDescriptor() {
  static const int descriptor = [] {
    const int made = memfd_create("fuzz_bmpreader", 0);
    if (made < 0) {
      std::abort();
    }
    return made;
  }();
  return descriptor;
}

const std::string& inputPath() {
  static const std::string path = "/proc/self/fd/" + std::to_string(inputDescriptor());
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (ftruncate(inputDescriptor(), 0) != 0 ||
      (size != 0 && pwrite(inputDescriptor(), data, size, 0) != static_cast<ssize_t>(size))) {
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
