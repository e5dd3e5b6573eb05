// The window's console on Windows: the command prompt's, when started from one.
#include "app/console.h"

#include <windows.h>

#include <cstdio>

namespace {

// A windowed program's standard handle is null unless the caller redirected it.
bool redirected(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void attachToParentConsole() {
  const bool outputRedirected = redirected(STD_OUTPUT_HANDLE);
  const bool errorsRedirected = redirected(STD_ERROR_HANDLE);
  if (outputRedirected && errorsRedirected) {
    return;
  }
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
    return;  // started from Explorer or a shortcut: there is no console to write to
  }
  if (!outputRedirected) {
    std::freopen("CONOUT$", "w", stdout);
  }
  if (!errorsRedirected) {
    std::freopen("CONOUT$", "w", stderr);
  }
}
