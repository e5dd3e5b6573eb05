// The commands of quendrel-cli, apart from main() so that each step is testable on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/toolkit.h"

// A failure the user can fix (a bad argument, an unreadable image): one line naming the file and
// the reason, and the exit status to end with.
class CliError : public std::runtime_error {
 public:
  CliError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// The exit statuses, one per kind of failure; --help and the manual page list them.
inline constexpr int kExitFailure = 1;          // an input cannot be read, or is not what it should
                                                // be (an image, a valid photo database)
inline constexpr int kExitUsage = 2;            // the command line itself is wrong, or its output
                                                // would replace a file that is no database
inline constexpr int kExitOutput = 3;           // an output file or folder, or standard output,
                                                // cannot be written
inline constexpr int kExitTemporaryFolder = 4;  // the system's temporary folder is full or not
                                                // writable
inline constexpr int kExitTooManyPhotos = 5;    // the photos would need numbers above 4000
inline constexpr int kExitSharedNumbers = 6;    // photos share a number; saving would lose one
inline constexpr int kExitNoMemory = 7;         // memory ran out, or a photo needs more than the
                                                // memory budget
inline constexpr int kExitInternal = 8;         // anything else: a fault of this program
inline constexpr int kExitBusy = 9;             // another program is changing the database

// The exit status for a failed save of the given kind.
class SaveError;
int saveFailureStatus(const SaveError& error);

// An option as it was given: its long name ("--jobs") and its spelling ("-j").
struct GivenOption {
  std::string name;
  std::string spelled;
};

// --frame: where each photo starts, instead of --zoom and --pan (kGiven: those two).
enum class FrameStart { kGiven, kFace, kCentre, kTopLeft };

// Options shared by the commands; which ones a command accepts is checked by the command.
struct CliOptions {
  std::vector<std::string> operands;
  int zoom = 0;
  int panX = 50;
  int panY = 50;
  bool zoomGiven = false;
  bool panGiven = false;
  FrameStart frame = FrameStart::kGiven;
  bool json = false;
  bool dither = false;
  bool help = false;
  std::string output;        // -o of add
  int jobs = 0;              // --jobs of make and add: photos prepared at once; 0 for one per core
  std::uint64_t memory = 0;  // --memory of make and add, in bytes; 0 for the default
  std::vector<GivenOption> given;  // every option given, in order
};

// The most jobs --jobs accepts.
inline constexpr int kMaxJobs = 256;

// Parses the arguments after the command name; an option's value follows it as the next argument
// or after "=" ("--zoom=30"), a short option's also right after it ("-j2"). "-" alone is an
// operand. Throws CliError (kExitUsage) for an unknown option, a missing or malformed value, or
// a zoom or pan outside 0..100.
CliOptions parseOptions(const std::vector<std::string>& args);

// Flushes and closes standard output. Throws CliError (kExitOutput, "cannot write standard
// output: REASON") when anything written there did not reach it.
void closeStandardOutput();

// Helpers the commands share. usageError throws CliError (kExitUsage) with the message and a
// pointer to --help; requireOperands throws it unless there are minimum..maximum operands;
// refuseOptions throws it for the first option given that is not among taken (--help aside).
[[noreturn]] void usageError(const std::string& message);
void requireOperands(const CliOptions& options, std::size_t minimum, std::size_t maximum,
                     const char* command);
void refuseOptions(const CliOptions& options, std::initializer_list<std::string_view> taken,
                   const char* command);

// The picture a photo is cut from: the image file decoded, flattened and enlarged when small
// (decodeAndEnlarge), with failures reported as CliError naming the image. upright is set to the
// picture's upright size before enlarging. With a budget, photo (its index there) reserves the
// memory of a crop at zoom as soon as the size is known.
class MemoryBudget;
ToolkitBitmap decodePhoto(const std::string& path, const std::string& name, int zoom,
                          BitmapSize& upright, MemoryBudget* budget = nullptr,
                          std::size_t photo = 0);

// Runs the command named by args[0] and returns the exit status. usage is the tool's help text.
// Throws CliError, SaveError and PLTextException for the caller to report.
int runCommand(const std::vector<std::string>& args, const char* usage);
