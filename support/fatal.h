// The status a failure reports for the system error behind it, and the attribute that has the
// compiler check printf-style formats.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define QUENDREL_PRINTF_FORMAT(formatIndex, firstArg) \
  __attribute__((format(printf, formatIndex, firstArg)))
#else
#define QUENDREL_PRINTF_FORMAT(formatIndex, firstArg)
#endif

// The current errno, or 100 when errno is 0.
int systemErrorStatus();
