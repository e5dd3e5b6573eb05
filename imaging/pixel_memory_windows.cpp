// Pixel memory on Windows. Large pages need a privilege ordinary users lack, and the heap gives a
// large block back to the system when it is freed, so every picture would touch its buffers page
// by page afresh: under Wine those page faults took most of a make's time. A released large block
// is kept instead for the next picture of the same size (a make's photos mostly come from one
// camera), a few at most, so that little memory lies idle.
#include <algorithm>
#include <array>
#include <mutex>
#include <new>

#include "imaging/toolkit.h"

namespace {

// Smaller blocks the heap keeps and reuses itself.
constexpr std::size_t kKeptFrom = std::size_t{1} << 20;
constexpr std::size_t kMostKeptBytes = std::size_t{256} << 20;

struct Block {
  void* memory = nullptr;
  std::size_t bytes = 0;
};

// Oldest first. Never destroyed: pictures held by other static objects may be released late.
struct Kept {
  std::mutex lock;
  std::array<Block, 6> blocks;
  std::size_t count = 0;
  std::size_t bytes = 0;

  void* take(std::size_t size) {
    const std::lock_guard<std::mutex> held(lock);
    Block* end = blocks.data() + count;
    Block* found =
        std::find_if(blocks.data(), end, [&](const Block& b) { return b.bytes == size; });
    if (found == end) {
      return nullptr;
    }
    void* memory = found->memory;
    std::move(found + 1, end, found);
    --count;
    bytes -= size;
    return memory;
  }

  void keep(void* memory, std::size_t size) noexcept {
    const std::lock_guard<std::mutex> held(lock);
    while (count > 0 && (count == blocks.size() || bytes + size > kMostKeptBytes)) {
      ::operator delete(blocks[0].memory);
      bytes -= blocks[0].bytes;
      std::move(blocks.data() + 1, blocks.data() + count, blocks.data());
      --count;
    }
    blocks[count++] = Block{memory, size};
    bytes += size;
  }
};

Kept& kept() {
  static Kept* const instance = new Kept;
  return *instance;
}

}  // namespace

void* allocatePixelMemory(std::size_t bytes) {
  if (bytes >= kKeptFrom) {
    if (void* memory = kept().take(bytes)) {
      return memory;
    }
  }
  return ::operator new(bytes);
}

void releasePixelMemory(void* memory, std::size_t bytes) noexcept {
  if (memory != nullptr && bytes >= kKeptFrom && bytes <= kMostKeptBytes) {
    kept().keep(memory, bytes);
    return;
  }
  ::operator delete(memory);
}
