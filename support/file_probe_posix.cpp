// fileExists over POSIX glob and stat. Wildcards keep the meaning of a Windows directory search:
// only * and ? in the last component are wildcards; everything else is matched literally.
#include <glob.h>
#include <sys/stat.h>

#include <string>

#include "support/memory.h"

namespace {

std::string literalGlobPattern(const char* path) {
  std::string pattern;
  const char* lastComponent = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/') {
      lastComponent = p + 1;
    }
  }
  for (const char* p = path; *p != '\0'; ++p) {
    const bool wildcard = (*p == '*' || *p == '?') && p >= lastComponent;
    if (!wildcard && (*p == '*' || *p == '?' || *p == '[' || *p == '\\')) {
      pattern += '\\';
    }
    pattern += *p;
  }
  return pattern;
}

}  // namespace

int fileExists(const char* path) {
  if (path == nullptr || *path == '\0') {
    return 0;
  }
  int flags = 0;
#ifdef GLOB_PERIOD
  flags |= GLOB_PERIOD;  // a Windows search lets * match a leading dot as well
#endif
  glob_t matches{};
  int found = 0;
  if (glob(literalGlobPattern(path).c_str(), flags, nullptr, &matches) == 0) {
    for (std::size_t i = 0; i < matches.gl_pathc && found == 0; ++i) {
      struct stat info {};
      if (stat(matches.gl_pathv[i], &info) == 0 && !S_ISDIR(info.st_mode)) {
        found = 1;
      }
    }
  }
  globfree(&matches);
  return found;
}
