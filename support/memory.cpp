// Memory blocks with a retry hook, and bounded copies.
#include "support/memory.h"

#include <cstdlib>
#include <cstring>

namespace {

// Allocation and resizing share one pattern: a null from the C allocator goes to the installed
// handler, and a nonzero answer repeats the request. This default handler answers 0, which ends
// the loop at once.
int declineRetry(int /*kind*/, std::uint32_t /*size*/) {
  return 0;
}

MemoryRetryHandler retryHandler = declineRetry;

}  // namespace

int memoryRetryHook(int kind, std::uint32_t size) {
  return retryHandler(kind, size);
}

MemoryRetryHandler setMemoryRetryHook(MemoryRetryHandler handler) {
  const MemoryRetryHandler previous = retryHandler;
  // Never stored as null, because memoryRetryHook calls it without a check.
  retryHandler = handler != nullptr ? handler : declineRetry;
  return previous;
}

void* allocBlock(std::uint32_t size) {
  void* block = std::malloc(size);
  while (block == nullptr && memoryRetryHook(kMemoryRequestAlloc, size) != 0) {
    block = std::malloc(size);
  }
  return block;
}

void* resizeBlock(void* block, std::uint32_t size) {
  // A realloc that fails for lack of memory leaves block allocated, so a retry can pass the same
  // pointer.
  auto request = [block, size] {
    return block == nullptr ? std::malloc(size) : std::realloc(block, size);
  };
  void* resized = request();
  while (resized == nullptr && memoryRetryHook(kMemoryRequestResize, size) != 0) {
    resized = request();
  }
  return resized;
}

void* allocZeroed(std::uint32_t count, std::uint32_t size) {
  // Widened before multiplying: 65536 × 65536 gives 4294967296, over UINT32_MAX, where a 32-bit
  // product would wrap to 0.
  const std::uint64_t total = std::uint64_t{count} * size;
  if (total > UINT32_MAX) {
    return nullptr;
  }
  void* block = allocBlock(static_cast<std::uint32_t>(total));
  if (block != nullptr) {
    fillBytes(block, 0, static_cast<std::uint32_t>(total));
  }
  return block;
}

void* freeBlock(void* block) {
  std::free(block);
  return nullptr;
}

void* fillBytes(void* destination, int value, std::uint32_t size) {
  if (size != 0) {
    std::memset(destination, value & 0xFF, size);
  }
  return destination;
}

int copyBounded(char* destination, std::uint32_t capacity, const char* source) {
  if (destination == source) {
    return 1;
  }
  if (capacity == 0) {
    return 0;
  }
  for (std::uint32_t i = 0; i < capacity; ++i) {
    destination[i] = source[i];
    if (source[i] == '\0') {
      return 1;
    }
  }
  // Reached when no terminator was among the copied bytes: with capacity 4, "abcdef" has left
  // "abcd", which becomes "abc".
  destination[capacity - 1] = '\0';
  return 0;
}
