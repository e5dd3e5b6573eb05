// The editable list of photos a database is saved from.
#include "photodb/photo_list.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Every photo has a picture or the means to read it; one without either is a caller's fault.
void requireSomePicture(const PhotoEntry& entry) {
  if (entry.image == nullptr && !entry.storedPicture) {
    throw std::logic_error("photo " + std::to_string(entry.photoId) + " has no picture");
  }
}

}  // namespace

ToolkitBitmap& PhotoEntry::picture() {
  if (image == nullptr) {
    requireSomePicture(*this);
    image = std::make_unique<ToolkitBitmap>(storedPicture());
  }
  return *image;
}

const ToolkitBitmap& PhotoEntry::picture(ToolkitBitmap& scratch) const {
  if (image != nullptr) {
    return *image;
  }
  requireSomePicture(*this);
  scratch = storedPicture();
  return scratch;
}

std::size_t PhotoList::size() const {
  std::size_t count = 0;
  for (const PhotoEntry* entry = first_.get(); entry != nullptr; entry = entry->next.get()) {
    ++count;
  }
  return count;
}

PhotoEntry& PhotoList::append(std::unique_ptr<PhotoEntry> entry) {
  // slot points at the owning link itself, so an empty list needs no special case.
  std::unique_ptr<PhotoEntry>* slot = &first_;
  while (*slot != nullptr) {
    slot = &(*slot)->next;
  }
  *slot = std::move(entry);
  return **slot;
}

PhotoEntry& PhotoList::prepend(std::unique_ptr<PhotoEntry> entry) {
  entry->next = std::move(first_);
  first_ = std::move(entry);
  return *first_;
}

PhotoEntry* PhotoList::at(std::size_t position) const {
  PhotoEntry* entry = first_.get();
  for (std::size_t i = 0; entry != nullptr && i < position; ++i) {
    entry = entry->next.get();
  }
  return entry;
}

std::unique_ptr<PhotoEntry> PhotoList::remove(std::size_t position) {
  std::unique_ptr<PhotoEntry>* slot = &first_;
  for (std::size_t i = 0; *slot != nullptr && i < position; ++i) {
    slot = &(*slot)->next;
  }
  if (*slot == nullptr) {
    return nullptr;
  }
  std::unique_ptr<PhotoEntry> taken = std::move(*slot);
  *slot = std::move(taken->next);
  return taken;
}

void PhotoList::clear() {
  std::unique_ptr<PhotoEntry> entry = std::move(first_);
  while (entry != nullptr) {
    // The next link is emptied before the old entry is destroyed, so that entry's destructor has
    // no chain to recurse into.
    entry = std::move(entry->next);
  }
}

std::int32_t nextNewPhotoId(const PhotoList& list) {
  // An empty list gives 2001; numbers 2001 and 2005 give 2006, leaving the gap unused.
  std::int32_t largest = kFirstPhotoId - 1;
  for (const PhotoEntry& photo : list) {
    largest = std::max(largest, photo.photoId);
  }
  return largest + 1;
}
