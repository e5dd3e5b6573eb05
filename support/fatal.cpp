// The status of a failure that the system's error number explains.
#include "support/fatal.h"

#include <cerrno>

int systemErrorStatus() {
  const int error = errno;
  // The fallback of 100 keeps the exit status from reading as success when errno is 0.
  return error != 0 ? error : 100;
}
