// The commands of quendrel-cli, apart from main() so that each step is testable on its own.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// A failure the user can fix (a bad argument, an unreadable image): one line naming the file and
// the reason, and the exit status to end with.
class CliError : public std::runtime_error {
 public:
  CliError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

inline constexpr int kExitFailure = 1;  // a file could not be read or written
inline constexpr int kExitUsage = 2;    // the command line itself is wrong

// Options shared by the commands; which ones a command accepts is checked by the command.
struct CliOptions {
  std::vector<std::string> operands;
  int zoom = 0;
  int panX = 50;
  int panY = 50;
  bool zoomGiven = false;
  bool panGiven = false;
  bool json = false;
  bool dither = false;
  bool help = false;
  std::string output;  // -o of add
};

// Parses the arguments after the command name. Throws CliError (kExitUsage) for an unknown option,
// a missing or malformed value, or a zoom or pan outside 0..100.
CliOptions parseOptions(const std::vector<std::string>& args);

// Runs the command named by args[0] and returns the exit status. usage is the tool's help text.
// Throws CliError, SaveError and PLTextException for the caller to report.
int runCommand(const std::vector<std::string>& args, const char* usage);
