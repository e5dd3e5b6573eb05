// Memory blocks, a byte fill, a bounded string copy and a file probe, in plain function style.
// Sizes and counts are 32-bit unsigned; texts are NUL-terminated byte strings.
#pragma once

#include <cstdint>
#include <memory>

// Kinds of request passed to the memory retry hook.
inline constexpr int kMemoryRequestResize = 1;  // resizeBlock, a null block included
inline constexpr int kMemoryRequestAlloc = 2;   // allocBlock

// Called when the allocator answers null: nonzero asks for the same request again, 0 gives up.
using MemoryRetryHandler = int (*)(int kind, std::uint32_t size);

// The hook the allocation routines consult: forwards to the installed handler. The program's
// handler declines every retry, so each request is tried once.
int memoryRetryHook(int kind, std::uint32_t size);

// Installs handler (null restores the declining one) and returns the one it replaces. Meant for
// tests that simulate a hook which frees memory.
MemoryRetryHandler setMemoryRetryHook(MemoryRetryHandler handler);

// A new block of size bytes from malloc, retried while the allocator answers null and the hook
// asks for it; null when memory is short (and possibly for size 0).
void* allocBlock(std::uint32_t size);

// block resized to size bytes with realloc (a null block makes it an allocation), contents kept up
// to the smaller size; retried like allocBlock. Null when memory is short; block is then unchanged
// and still the caller's.
void* resizeBlock(void* block, std::uint32_t size);

// A new block of count × size bytes, all zero; null when memory is short or when count × size does
// not fit in 32 bits.
void* allocZeroed(std::uint32_t count, std::uint32_t size);

// Releases block (null is allowed) and returns null, so callers store the result back:
// p = freeBlock(p).
void* freeBlock(void* block);

// Stores the low byte of value into the first size bytes of destination; returns destination.
void* fillBytes(void* destination, int value, std::uint32_t size);

// Copies source with its terminator into destination, which holds capacity bytes. Returns 1 when
// the whole string fitted (also, without copying, when destination and source are the same
// pointer), 0 when it was cut to capacity - 1 characters plus a terminator, or when capacity is 0
// (nothing is written then).
int copyBounded(char* destination, std::uint32_t capacity, const char* source);

// 1 when path, whose last component may hold the wildcards * and ?, matches an existing entry
// that is not a directory; 0 when nothing matches, every match is a directory, or the search
// fails. Earlier components are taken literally.
int fileExists(const char* path);

// Releases a block through freeBlock; for std::unique_ptr.
struct BlockDeleter {
  void operator()(void* block) const { freeBlock(block); }
};

template <typename T = std::uint8_t>
using BlockPtr = std::unique_ptr<T, BlockDeleter>;
