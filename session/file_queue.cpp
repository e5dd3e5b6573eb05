// The queue of files given several at once, and their sorting into a database and images.
#include "session/file_queue.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

bool isDatabaseFileName(const std::string& path) {
  // The extension starts at the last dot of the file name, so "a/Trip.PDB" gives ".PDB", while a
  // file named just ".pdb" has an empty extension and counts as an image.
  std::string extension = std::filesystem::path(path).extension().string();
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // bytes of a UTF-8 name can be where char is signed.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".pdb";
}

GivenFiles sortGivenFiles(const std::vector<std::string>& paths) {
  GivenFiles sorted;
  for (const std::string& path : paths) {
    if (!isDatabaseFileName(path)) {
      sorted.images.push_back(path);
    } else if (!sorted.database) {
      sorted.database = path;
    } else {
      // A fresh result drops the database and images sorted so far, so a refusal comes back with
      // nothing to open or add.
      GivenFiles refused;
      refused.refusal = "Only one database can be opened at a time; " + *sorted.database + " and " +
                        path + " were given together.";
      return refused;
    }
  }
  return sorted;
}

void FileQueue::append(const std::vector<std::string>& files) {
  files_.insert(files_.end(), files.begin(), files.end());
}

std::optional<std::string> FileQueue::takeNext() {
  if (files_.empty()) {
    return std::nullopt;
  }
  // The text is moved out first, since pop_front destroys the element that front() refers to.
  std::string next = std::move(files_.front());
  files_.pop_front();
  return next;
}

void FileQueue::skipNext() {
  if (!files_.empty()) {
    files_.pop_front();
  }
}

void FileQueue::clear() {
  files_.clear();
}

std::string FileQueue::waitingText() const {
  if (files_.empty()) {
    return {};
  }
  return std::to_string(files_.size()) + " more to add";
}
