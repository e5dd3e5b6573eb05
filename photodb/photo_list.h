// The photos being edited: a singly linked list of PhotoEntry records, each owning its picture.
// The window holds one; opening a database makes a new one; saving reads one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "imaging/toolkit.h"

// The records of a photo as a database stored them, kept byte for byte (defined with the code
// that reads and writes them).
struct StoredPhotoRecords;

struct PhotoEntry {
  // The photo's picture; null while it is only stored (see storedPicture).
  std::unique_ptr<ToolkitBitmap> image;
  std::unique_ptr<PhotoEntry> next;  // the following entry, or none at the end
  std::int32_t photoId = 0;          // the photo's number; its record ids derive from it

  // What is wrong with the records of a photo opened from a database that cannot be shown as
  // stored ("the picture is cut short (100 of 25652 bytes)"); empty for a sound photo. A damaged
  // photo's image is only a stand-in: saving writes its stored records unchanged, so nothing of
  // the database is lost, until the photo gets a new picture through replacePicture.
  std::string damage;
  std::shared_ptr<const StoredPhotoRecords> stored;
  // For a photo opened from a database: reads its picture from the record it was opened from.
  // Opening thousands of photos then reads none of their pictures; each is read when the photo
  // is shown or saved.
  std::function<ToolkitBitmap()> storedPicture;
  // For a sound photo opened from a database: its picture record's bytes as the file holds them,
  // alive while storedPicture is set. Converting its picture gives these bytes back (the picture
  // is already in the phone's palette), so while the picture is not read (image null) a save
  // writes them as they are. Null for any other photo.
  const std::uint8_t* storedPictureRecord = nullptr;

  bool damaged() const { return !damage.empty(); }
  // The photo's picture, read from its record and kept the first time it is needed.
  ToolkitBitmap& picture();
  // The picture as kept, or while it is only stored, read into scratch and not kept: for readers
  // of a list they leave as it is (a save, a row of the window's list).
  const ToolkitBitmap& picture(ToolkitBitmap& scratch) const;
  // A new picture for the photo (Replace): it is no longer damaged, and saving makes its records
  // from the picture.
  void replacePicture(std::unique_ptr<ToolkitBitmap> picture) {
    image = std::move(picture);
    damage.clear();
    stored.reset();
    storedPicture = nullptr;
    storedPictureRecord = nullptr;
  }
};

// Owns the chain from its first entry. Destruction walks the chain iteratively, so a list of
// thousands of photos never recurses deeply.
class PhotoList {
 public:
  PhotoList() = default;
  explicit PhotoList(std::unique_ptr<PhotoEntry> first) : first_(std::move(first)) {}
  PhotoList(PhotoList&&) noexcept = default;
  PhotoList& operator=(PhotoList&& other) noexcept {
    clear();
    first_ = std::move(other.first_);
    return *this;
  }
  ~PhotoList() { clear(); }

  PhotoEntry* first() const { return first_.get(); }
  bool empty() const { return first_ == nullptr; }
  std::size_t size() const;

  // Appends entry at the end and returns it.
  PhotoEntry& append(std::unique_ptr<PhotoEntry> entry);
  // Puts entry in front of the first and returns it.
  PhotoEntry& prepend(std::unique_ptr<PhotoEntry> entry);
  // The entry at position (0 = first), or null when the list has position or fewer entries.
  PhotoEntry* at(std::size_t position) const;
  // Takes the entry at position out of the list and returns it (its next is empty); null when
  // there is no such entry.
  std::unique_ptr<PhotoEntry> remove(std::size_t position);
  // Destroys every entry and its picture.
  void clear();

  template <typename Entry>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = Entry*;
    using reference = Entry&;
    Iterator() = default;
    explicit Iterator(Entry* entry) : entry_(entry) {}
    Entry& operator*() const { return *entry_; }
    Entry* operator->() const { return entry_; }
    Iterator& operator++() {
      entry_ = entry_->next.get();
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    Entry* entry_ = nullptr;
  };
  Iterator<PhotoEntry> begin() { return Iterator<PhotoEntry>(first_.get()); }
  Iterator<PhotoEntry> end() { return {}; }
  Iterator<const PhotoEntry> begin() const { return Iterator<const PhotoEntry>(first_.get()); }
  Iterator<const PhotoEntry> end() const { return {}; }

 private:
  std::unique_ptr<PhotoEntry> first_;
};

// The first number new photos get in a database without photos.
inline constexpr std::int32_t kFirstPhotoId = 2001;
// The number the next new photo gets: one above the largest in list, and never below
// kFirstPhotoId. Photos are never renumbered, because the phone links contacts to the numbers.
std::int32_t nextNewPhotoId(const PhotoList& list);
