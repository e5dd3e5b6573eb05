#include "cli/terminal.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
bool stderrIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}
#else
#include <unistd.h>
bool stderrIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}
#endif
