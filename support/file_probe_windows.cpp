// fileExists on Windows: the system's own directory search, whose wildcard rules the POSIX
// version imitates.
#include <windows.h>

#include "support/memory.h"

int fileExists(const char* path) {
  if (path == nullptr) {
    return 0;
  }
  WIN32_FIND_DATAA match;
  HANDLE search = FindFirstFileA(path, &match);
  if (search == INVALID_HANDLE_VALUE) {
    return 0;
  }
  int found = 0;
  do {
    if ((match.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | 0x08)) == 0) {
      found = 1;
      break;
    }
  } while (FindNextFileA(search, &match) != 0);
  FindClose(search);
  return found;
}
