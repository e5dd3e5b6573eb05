// Physical memory from sysconf; on Linux a control group (a container, a systemd slice) may allow
// the process less, which its memory.max file tells.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>

#include "cli/system_memory.h"

namespace {

std::uint64_t controlGroupLimit() {
  std::ifstream file("/sys/fs/cgroup/memory.max");
  std::string text;
  std::uint64_t limit = 0;
  if (file >> text) {
    std::from_chars(text.data(), text.data() + text.size(), limit);  // "max": no limit
  }
  return limit;
}

}  // namespace

std::uint64_t usableMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  std::uint64_t memory = pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) *
                                                         static_cast<std::uint64_t>(pageSize)
                                                   : 0;
  if (const std::uint64_t limit = controlGroupLimit(); limit != 0) {
    memory = memory == 0 ? limit : std::min(memory, limit);
  }
  return memory;
}
