// The standard streams on POSIX systems: any terminal understands the line-clearing escape, and
// the standard streams already take bytes as they are.
#include <unistd.h>

#include "cli/terminal.h"

bool stderrIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}

void setStdoutBinary() {}

void setStdinBinary() {}
