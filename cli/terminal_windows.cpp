// The standard streams in a Windows console. The C runtime's _isatty also says yes for the NUL
// device, so the console itself is asked; and the progress line's escapes (carriage return, erase
// to the end of the line) need the console's terminal mode, which is switched on here. A console
// without it (before Windows 10) gets no progress line. Standard output starts in text mode,
// which would turn every 0x0A byte of a picture into 0x0D 0x0A; standard input likewise,
// which would drop 0x0D bytes and stop at the first 0x1A.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "cli/terminal.h"

bool stderrIsTerminal() {
  HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || console == nullptr ||
      GetConsoleMode(console, &mode) == 0) {
    return false;
  }
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void setStdoutBinary() {
  _setmode(_fileno(stdout), _O_BINARY);
}

void setStdinBinary() {
  _setmode(_fileno(stdin), _O_BINARY);
}
