// The standard streams on POSIX systems: any terminal understands the line-clearing escape, and
// standard output already takes bytes as they are.
#include <unistd.h>

#include "cli/terminal.h"

bool stderrIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}

void setStdoutBinary() {}
