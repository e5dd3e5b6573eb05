#include "app/memory.h"

#include <cstdlib>  // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepLargeBlocksForReuse() {
#if defined(__GLIBC__)
  // Large blocks come from the heap instead of their own mappings, and the heap is not trimmed
  // below a gigabyte of free space, so a freed photo buffer is there for the next one.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
}
