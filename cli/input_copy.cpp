// Standard input and pipes copied to a temporary file, for decoders that open files by name.
#include "cli/input_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "cli/commands.h"
#include "cli/terminal.h"
#include "support/native_file.h"

namespace fs = std::filesystem;

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string displayName(const std::string& operand) {
  return operand == "-" ? kStandardInputName : operand;
}

// A new file in folder under a name no other process is likely to pick, readable by its owner
// only: a photo from standard input is nobody else's business. Nullptr with errno set.
std::FILE* createPrivateFile(const fs::path& folder, fs::path* path) {
  static std::mt19937_64 generator{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[40];
    // The mask keeps 48 bits, which print as 12 hex digits; with 15 characters before them and 4
    // after, the name takes 31 plus its terminator and fits the 40.
    std::snprintf(name, sizeof name, "quendrel-input-%012llx.tmp",
                  static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFull));
    *path = folder / name;
    if (std::FILE* file = openFile(*path, "wbx")) {
      std::error_code ignored;
      fs::permissions(*path, fs::perms::owner_read | fs::perms::owner_write,
                      fs::perm_options::replace, ignored);
      return file;
    }
    // Only a name that is already taken is worth another try; a different error, such as a folder
    // that cannot be written, would meet the next name too.
    if (errno != EEXIST) {
      return nullptr;
    }
  }
  return nullptr;
}

}  // namespace

// A path that cannot be examined gives false rather than an exception, so a missing file is not
// copied and fails later, when it is opened by name.
bool needsCopy(const std::string& operand) {
  std::error_code error;
  return operand == "-" || fs::is_fifo(pathFromUtf8(operand), error);
}

InputCopy::InputCopy(const std::string& operand) {
  const std::string name = displayName(operand);
  FilePtr source;
  if (operand == "-") {
    setStdinBinary();
  } else {
    source.reset(openFile(pathFromUtf8(operand), "rb"));
    if (source == nullptr) {
      throw CliError(kExitFailure, name + ": cannot read: " + std::strerror(errno));
    }
  }
  std::FILE* in = source ? source.get() : stdin;
  std::error_code error;
  const fs::path folder = fs::temp_directory_path(error);
  FilePtr copy(error ? nullptr : createPrivateFile(folder, &file_.path));
  const auto folderFailure = [&](int number) {
    return CliError(kExitTemporaryFolder, "cannot copy " + name + " to the temporary folder " +
                                              utf8FromPath(folder) + ": " + std::strerror(number));
  };
  if (copy == nullptr) {
    // A failed attempt leaves the name it tried in file_.path. Without the clear, the throw below
    // would run the destructor of file_ and could remove a file this object did not create.
    file_.path.clear();
    throw folderFailure(error ? error.value() : errno);
  }
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    if (std::fwrite(buffer, 1, got, copy.get()) != got) {
      throw folderFailure(errno);
    }
  }
  // A read of 0 bytes ends the loop both at the end of the input and on an error; this check tells
  // them apart, so a broken-off input is not taken for a whole one.
  if (std::ferror(in) != 0) {
    throw CliError(kExitFailure, name + ": cannot read: " + std::strerror(errno));
  }
  // The last buffered bytes may be written only now, so a full disk can first show up here.
  // release() gives up the pointer beforehand, so the file is not closed a second time.
  if (std::fclose(copy.release()) != 0) {
    throw folderFailure(errno);
  }
}

InputCopy::RemovedFile::~RemovedFile() {
  if (!path.empty()) {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
}

std::string InputCopy::path() const {
  return utf8FromPath(file_.path);
}

ImageInputs::ImageInputs(const std::vector<std::string>& operands) {
  if (std::count(operands.begin(), operands.end(), "-") > 1) {
    throw CliError(kExitUsage,
                   "standard input (-) can be read only once (see quendrel-cli --help)");
  }
  // names_ and paths_ grow together and share the operand's index. copies_ has entries only for
  // copied inputs, and holding them keeps the temporary files in place as long as this object
  // lives.
  for (const std::string& operand : operands) {
    names_.push_back(displayName(operand));
    if (needsCopy(operand)) {
      copies_.push_back(std::make_unique<InputCopy>(operand));
      paths_.push_back(copies_.back()->path());
    } else {
      paths_.push_back(operand);
    }
  }
}
