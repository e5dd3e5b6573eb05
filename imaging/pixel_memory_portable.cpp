// Pixel memory where the system offers no huge pages to ask for: the ordinary heap.
#include <new>

#include "imaging/toolkit.h"

void* allocatePixelMemory(std::size_t bytes) {
  return ::operator new(bytes);
}

void releasePixelMemory(void* memory, std::size_t /*bytes*/) noexcept {
  ::operator delete(memory);
}
