// Several files given at once (on the command line, in a drop, or chosen together in the Add
// Image dialog): the photo editor takes one picture at a time, so the others wait here, first
// given first taken.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// Whether path names a photo database by its extension (.pdb in any case).
bool isDatabaseFileName(const std::string& path);

// Files given together, sorted: at most one database, to be opened first, and the images, in the
// order given, to be added to it (or to the photos already there).
struct GivenFiles {
  std::optional<std::string> database;
  std::vector<std::string> images;
  // Why the files are refused as a whole (more than one database: which one would be meant is
  // anyone's guess); empty when they are taken.
  std::string refusal;
};
GivenFiles sortGivenFiles(const std::vector<std::string>& paths);

class FileQueue {
 public:
  // Puts files at the end of the queue.
  void append(const std::vector<std::string>& files);
  // Takes the first file off the queue; nothing when it is empty.
  std::optional<std::string> takeNext();
  // Drops the first file without taking it; nothing happens when the queue is empty.
  void skipNext();
  // Drops every file.
  void clear();

  bool empty() const { return files_.empty(); }
  std::size_t size() const { return files_.size(); }
  // "3 more to add" (or "1 more to add"); empty when nothing waits.
  std::string waitingText() const;

 private:
  std::deque<std::string> files_;
};
