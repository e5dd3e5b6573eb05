// Fatal reports: a message on the standard error stream and the end of the process.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define QUENDREL_PRINTF_FORMAT(formatIndex, firstArg) \
  __attribute__((format(printf, formatIndex, firstArg)))
#else
#define QUENDREL_PRINTF_FORMAT(formatIndex, firstArg)
#endif

// Writes the report for status, format and its arguments to the standard error stream and ends
// the process with exit(status), so exit handlers run and open streams are flushed. The report
// is, byte for byte:
//   "\a\n"            when status is not 0,
//   "\n"              when format is not null,
//   message "!\n"     when format is neither null nor empty (message = vfprintf of format).
// Never returns; nothing that happens while writing changes the exit status.
[[noreturn]] void fatalError(int status, const char* format, ...) QUENDREL_PRINTF_FORMAT(2, 3);

// As fatalError, with the status systemErrorStatus() reads at the moment of the call, before
// anything is written.
[[noreturn]] void fatalSystemError(const char* format, ...) QUENDREL_PRINTF_FORMAT(1, 2);

// The current errno, or 100 when errno is 0.
int systemErrorStatus();
