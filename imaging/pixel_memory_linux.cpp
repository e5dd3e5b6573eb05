// Pixel memory on Linux: large buffers in transparent huge pages.
//
// A large buffer is fresh memory from the system each time (the allocator maps it and unmaps it
// again when freed, so the process shrinks back after every photo), and the first touch of each
// page is a fault. With 4 KiB pages that is some 24000 faults for the 96 MB of a 24-megapixel
// picture, which on our virtual machines made decoding one four times slower; in 2 MiB pages it
// is 48 faults. The buffer is aligned to a huge page so that the kernel can back all of it so.
#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "imaging/toolkit.h"

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void* allocatePixelMemory(std::size_t bytes) {
  if (bytes < kHugePage) {
    return ::operator new(bytes);
  }
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* memory = std::aligned_alloc(kHugePage, rounded);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  // Only advice: where huge pages are unavailable the memory simply stays in small pages.
  madvise(memory, rounded, MADV_HUGEPAGE);
  return memory;
}

void releasePixelMemory(void* memory, std::size_t bytes) noexcept {
  if (bytes < kHugePage) {
    ::operator delete(memory);
  } else {
    std::free(memory);
  }
}
