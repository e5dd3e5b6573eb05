// The indexed BMP reader on arbitrary bytes: open, size, every row in batches of varying size,
// close.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "photodb/bmp_reader.h"

namespace {

// Rows of more than this many bytes are not read; the reader handles them the same way.
constexpr std::uint64_t kMaxBufferBytes = 1u << 22;

// The input goes to a file without a name (std::tmpfile), which the reader opens again through
// /proc/self/fd: nothing is left behind, however the run ends.
struct Input {
  std::FILE* file = nullptr;
  std::string path;
};

Input writeInput(const std::uint8_t* data, std::size_t size) {
  Input input{std::tmpfile(), {}};
  if (input.file == nullptr || (size != 0 && std::fwrite(data, 1, size, input.file) != size) ||
      std::fflush(input.file) != 0) {
    std::abort();
  }
  input.path = "/proc/self/fd/" + std::to_string(fileno(input.file));
  return input;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input input = writeInput(data, size);
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(input.file, std::fclose);

  BmpReader reader;
  if (bmpOpen(&reader, input.path.c_str()) != 1) {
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
