// File-dialog filters and the one responder that answers every modal choice.
#include "ui/modal.h"

#include "ui/backend.h"

namespace ui {
namespace {

// Empty parts are kept, also after a last separator: "a|" gives "a" and "", and an empty text
// gives one empty part. Callers have to pass over the empty parts they don't want.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      break;
    }
    parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Not owned, so an installed responder must stay alive until another one or null replaces it.
ModalResponder* gInstalled = nullptr;

}  // namespace

std::vector<FileFilter> parseFilterText(std::string_view text) {
  std::vector<FileFilter> filters;
  const std::vector<std::string> parts = split(text, '|');
  // Parts are taken in pairs, and a last one without a partner is dropped: "Images|*.bmp|" splits
  // into three parts and gives one filter.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    // An empty name ends the list, so nothing after a double bar is read.
    if (parts[i].empty()) {
      break;
    }
    filters.push_back({parts[i], parts[i + 1]});
  }
  return filters;
}

// "Images" with "*.bmp;*.jpg" becomes "Images (*.bmp *.jpg)", as Qt separates patterns by spaces.
std::string qtNameFilter(const FileFilter& filter) {
  std::string patterns;
  for (const std::string& pattern : split(filter.patterns, ';')) {
    if (pattern.empty()) {
      continue;
    }
    if (!patterns.empty()) {
      patterns += ' ';
    }
    patterns += pattern == "*.*" ? "*" : pattern;
  }
  const std::string suffix = "(" + patterns + ")";
  // A name that already shows its patterns, like "PDB File (*.pdb)", is used as it is.
  if (filter.name.size() >= suffix.size() &&
      filter.name.compare(filter.name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return filter.name;
  }
  return filter.name + " " + suffix;
}

ModalResponder& modalResponder() {
  return gInstalled != nullptr ? *gInstalled : backend::realResponder();
}

void installModalResponder(ModalResponder* responder) {
  gInstalled = responder;
}

}  // namespace ui
