// Images that cannot be read by name: standard input ("-") and pipes (/dev/stdin from a pipe, a
// shell's <(...)). The decoders open an image by its path and read it whole, and a pipe can be
// read only once, so such an input is copied to a private temporary file first and decoded from
// there. A file rather than memory: it keeps a large input out of the photos' memory budget and
// needs nothing of the toolkit but a path.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The name for messages of an input given as "-".
inline constexpr const char* kStandardInputName = "standard input";

// Whether an image operand must be copied before it is decoded: "-" or a pipe.
bool needsCopy(const std::string& operand);

// A private copy of one input in the system's temporary folder, removed again with the object.
class InputCopy {
 public:
  // Copies operand ("-" for standard input) whole. Throws CliError: kExitFailure when the input
  // cannot be read, kExitTemporaryFolder when the copy cannot be written.
  explicit InputCopy(const std::string& operand);

  std::string path() const;

 private:
  // Removed on the way out, also when the copy fails half-way.
  struct RemovedFile {
    std::filesystem::path path;
    RemovedFile() = default;
    RemovedFile(const RemovedFile&) = delete;
    RemovedFile& operator=(const RemovedFile&) = delete;
    ~RemovedFile();
  };
  RemovedFile file_;
};

// The images of a command line ready to decode: each operand's path, with those that needCopy
// replaced by a copy, and its name for messages. "-" may be given once; a second is a usage error.
class ImageInputs {
 public:
  explicit ImageInputs(const std::vector<std::string>& operands);
  std::size_t size() const { return paths_.size(); }
  const std::string& path(std::size_t i) const { return paths_[i]; }
  const std::string& name(std::size_t i) const { return names_[i]; }

 private:
  std::vector<std::string> paths_;
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<InputCopy>> copies_;
};
