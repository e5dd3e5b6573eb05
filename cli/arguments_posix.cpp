// On POSIX systems argv already holds the bytes of the names, UTF-8 in any UTF-8 locale.
#include "cli/arguments.h"

std::vector<std::string> commandArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}
