// Physical memory as Windows reports it.
#include <windows.h>

#include "cli/system_memory.h"

std::uint64_t usableMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) != 0 ? status.ullTotalPhys : 0;
}
