// On Windows the arguments are taken from the UTF-16 command line and converted to UTF-8.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include "cli/arguments.h"
#include "support/windows_api.h"

std::vector<std::string> commandArguments(int argc, char** argv) {
  SetConsoleOutputCP(CP_UTF8);
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    return std::vector<std::string>(argv + 1, argv + argc);
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    arguments.push_back(utf8FromWide(wide[i]));
  }
  LocalFree(wide);
  return arguments;
}
