// fileExists on Windows: the system's own directory search, whose wildcard rules the POSIX
// version imitates. The UTF-8 pattern is searched for in its UTF-16 form.
#include <windows.h>

#include "support/memory.h"
#include "support/native_file.h"

int fileExists(const char* path) {
  if (path == nullptr) {
    return 0;
  }
  WIN32_FIND_DATAW match;
  HANDLE search = FindFirstFileW(pathFromUtf8(path).c_str(), &match);
  if (search == INVALID_HANDLE_VALUE) {
    return 0;
  }
  int found = 0;
  do {
    if ((match.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | 0x08)) == 0) {
      found = 1;
      break;
    }
  } while (FindNextFileW(search, &match) != 0);
  FindClose(search);
  return found;
}
