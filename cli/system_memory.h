// What the machine offers: one file per platform (system_memory_posix.cpp,
// system_memory_windows.cpp).
#pragma once

#include <cstdint>

// The physical memory of the machine, or the process's memory limit where one is set lower
// (a Linux control group); 0 when the system does not tell.
std::uint64_t usableMemoryBytes();
