/*
 * Asks the platform whether stderr is a terminal and, on Windows, stops stdout translating line
 * ends.
 */
#include "cli/terminal.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
bool stderrIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}
void setStdoutBinary() {
  _setmode(_fileno(stdout), _O_BINARY);
}
#else
#include <unistd.h>
bool stderrIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}
void setStdoutBinary() {}
#endif
