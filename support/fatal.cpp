/*
 * Both fatal functions collect their arguments and pass them to one routine, which writes the
 * report and exits. The system variant takes its status from errno first, because later library
 * calls may change errno.
 */
#include "support/fatal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// Set at the first report and never changed afterwards.
std::FILE* reportStream = nullptr;

// The callers' va_list is never ended: the process ends here.
[[noreturn]] void reportAndExit(int status, const char* format, std::va_list arguments) {
  if (reportStream == nullptr) {
    reportStream = stderr;
  }
  if (status != 0) {
    std::fputs("\a\n", reportStream);
  }
  if (format != nullptr) {
    std::fputs("\n", reportStream);
    // An empty format stops after the line break above. Status 2 with "No %s" and "disk" gives
    // "\a\n\nNo disk!\n" in total.
    if (*format != '\0') {
      std::vfprintf(reportStream, format, arguments);
      std::fputs("!\n", reportStream);
    }
  }
  std::exit(status);
}

}  // namespace

int systemErrorStatus() {
  const int error = errno;
  // The fallback of 100 keeps the exit status from reading as success when errno is 0.
  return error != 0 ? error : 100;
}

void fatalError(int status, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  reportAndExit(status, format, arguments);
}

void fatalSystemError(const char* format, ...) {
  const int status = systemErrorStatus();
  std::va_list arguments;
  va_start(arguments, format);
  reportAndExit(status, format, arguments);
}
