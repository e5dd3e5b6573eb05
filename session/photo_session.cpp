// The photo session's rules: numbering, add, replace, remove, select, finalize, open and save,
// each done whole or not at all.
#include "session/photo_session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "editing/photo_editing.h"
#include "photodb/photo_catalogue.h"
#include "session/photo_numbers.h"
#include "support/native_file.h"

namespace {

// Whether picture (any depth) shows the colours of crop (32 bits per pixel) pixel for pixel.
// Pictures are compared where they lie, 8-bit ones through their palette, since a finished photo
// is compared at every Finalize and widening both would copy each.
bool sameColours(const ToolkitBitmap& picture, const ToolkitBitmap& crop) {
  if (bitmapSize(picture) != bitmapSize(crop) || crop.bitsPerPixel() != 32) {
    return false;
  }
  ToolkitBitmap widened;
  const ToolkitBitmap* source = &picture;
  if (picture.bitsPerPixel() != 32 && picture.bitsPerPixel() != 8) {
    copyBitmap(widened, picture, 32);
    source = &widened;
  }
  const std::vector<PaletteEntry>& palette = source->palette();
  for (int y = 0; y < crop.height(); ++y) {
    const std::uint8_t* p = source->row(y);
    const std::uint8_t* q = crop.row(y);
    for (int x = 0; x < crop.width(); ++x) {
      const void* colour = p + 4 * x;
      if (source->bitsPerPixel() == 8) {
        if (p[x] >= palette.size()) {
          return false;
        }
        colour = &palette[p[x]];
      }
      // Blue, green and red; the fourth byte is no colour.
      if (std::memcmp(colour, q + 4 * x, 3) != 0) {
        return false;
      }
    }
  }
  return true;
}

SessionError toolkitFailure(SessionError::Kind kind, const PLTextException& failure) {
  return SessionError(kind, failure.text(), failure.text(), failure.code());
}

SessionError openFailure(const std::string& path, const OpenError& failure) {
  switch (failure.kind()) {
    case OpenError::Kind::kNotDatabase:
      return SessionError(SessionError::Kind::kNotDatabase, failure.what());
    case OpenError::Kind::kNoPhotos:
      return SessionError(SessionError::Kind::kNoPhotos, failure.what());
    case OpenError::Kind::kUnreadable:
      break;
  }
  // The message is "PATH: REASON"; the reason alone is kept apart for a front end that shows it
  // on a line of its own.
  std::string reason = failure.what();
  if (reason.starts_with(path + ": ")) {
    reason.erase(0, path.size() + 2);
  }
  return SessionError(SessionError::Kind::kUnreadable, failure.what(), reason);
}

}  // namespace

std::optional<std::string> PhotoSession::whyNoRoom() const {
  return whyNoRoomForPhoto(photos_.size(), nextNumber_);
}

void PhotoSession::requireRoom() const {
  if (const std::optional<std::string> why = whyNoRoom()) {
    throw SessionError(SessionError::Kind::kFull, *why);
  }
}

std::unique_ptr<ToolkitBitmap> PhotoSession::readPicture(const std::string& path) {
  // A file that cannot be read is reported for that, not as a file of the wrong kind.
  if (std::FILE* file = openFile(pathFromUtf8(path), "rb")) {
    std::fclose(file);
  } else {
    const int number = errno;
    throw SessionError(SessionError::Kind::kUnreadable, "I cannot read " + path,
                       std::strerror(number), number);
  }
  auto picture = std::make_unique<ToolkitBitmap>();
  try {
    decodeAndEnlarge(path, *picture);
  } catch (const PLTextException& failure) {
    throw toolkitFailure(SessionError::Kind::kNotAnImage, failure);
  }
  return picture;
}

PhotoEntry& PhotoSession::editedEntry() const {
  PhotoEntry* entry = edited_ ? photos_.at(*edited_) : nullptr;
  if (entry == nullptr) {
    throw SessionError(SessionError::Kind::kNothingEdited, "No photo is being edited.");
  }
  return *entry;
}

ToolkitBitmap& PhotoSession::pictureOf(PhotoEntry& entry) {
  try {
    return entry.picture();
  } catch (const PLTextException& failure) {
    throw toolkitFailure(SessionError::Kind::kNoMemory, failure);
  }
}

void PhotoSession::editPicture(ToolkitBitmap& picture, int zoom, int panX, int panY,
                               SessionError::Kind kind) {
  try {
    editor_.edit(picture, zoom, panX, panY);
  } catch (const PLTextException& failure) {
    throw toolkitFailure(kind, failure);
  }
}

void PhotoSession::add(std::unique_ptr<ToolkitBitmap> picture) {
  requireRoom();
  // Shown before the photo joins the list, so that a picture too large to scale changes nothing.
  editPicture(*picture, editor_.zoom(), editor_.pan(PanAxis::Horizontal),
              editor_.pan(PanAxis::Vertical), SessionError::Kind::kNotAnImage);
  auto entry = std::make_unique<PhotoEntry>();
  entry->image = std::move(picture);
  entry->photoId = nextNumber_;
  photos_.append(std::move(entry));
  ++nextNumber_;
  edited_ = photos_.size() - 1;
  unsaved_ = true;
}

void PhotoSession::append(ToolkitBitmap picture, std::optional<std::int32_t> number) {
  requireRoom();
  if (number) {
    const bool taken = std::any_of(photos_.begin(), photos_.end(), [&](const PhotoEntry& entry) {
      return entry.photoId == *number;
    });
    if (taken) {
      throw SessionError(SessionError::Kind::kNumberTaken,
                         "That number is taken: photo " + std::to_string(*number) + " is there.");
    }
  }
  const std::int32_t id = number.value_or(nextNumber_);
  auto entry = std::make_unique<PhotoEntry>();
  entry->image = std::make_unique<ToolkitBitmap>(std::move(picture));
  entry->photoId = id;
  photos_.append(std::move(entry));
  // Numbers are never given twice, so the next one is above every number used.
  nextNumber_ = std::max(nextNumber_, id + 1);
  unsaved_ = true;
}

void PhotoSession::replace(std::unique_ptr<ToolkitBitmap> picture) {
  PhotoEntry& entry = editedEntry();
  editPicture(*picture, editor_.zoom(), editor_.pan(PanAxis::Horizontal),
              editor_.pan(PanAxis::Vertical), SessionError::Kind::kNotAnImage);
  // The photo keeps its number, and so its place in the saved database; a damaged photo's stored
  // records give way to the new picture.
  entry.replacePicture(std::move(picture));
  unsaved_ = true;
}

std::optional<SessionError> PhotoSession::remove(std::vector<std::size_t> positions) {
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  if (positions.empty()) {
    return std::nullopt;
  }
  if (positions.back() >= photos_.size()) {
    throw SessionError(SessionError::Kind::kNoSuchPhoto,
                       "There is no photo " + std::to_string(positions.back()) + " in the list.");
  }
  // The photo after the removed ones is edited next; past the end of the list, none.
  std::optional<SessionError> notShown;
  std::optional<std::size_t> next;
  if (PhotoEntry* after = photos_.at(positions.back() + 1)) {
    try {
      editPicture(pictureOf(*after), 0, 0, 0, SessionError::Kind::kNoMemory);
      next = positions.back() + 1 - positions.size();
    } catch (const SessionError& failure) {
      notShown = failure;
    }
  }
  if (!next) {
    editor_.clear();
    editor_.resetPositions();
  }
  for (auto position = positions.rbegin(); position != positions.rend(); ++position) {
    photos_.remove(*position);
  }
  edited_ = next;
  unsaved_ = true;
  return notShown;
}

void PhotoSession::removeNumbers(const std::set<std::int32_t>& numbers) {
  // One photo per number, the last one with it: a number that another program gave twice is
  // removed one photo at a time.
  std::vector<std::size_t> positions;
  std::set<std::int32_t> unknown = numbers;
  for (std::size_t i = photos_.size(); i-- > 0;) {
    if (unknown.erase(photos_.at(i)->photoId) != 0) {
      positions.push_back(i);
    }
  }
  if (!unknown.empty()) {
    throw SessionError(SessionError::Kind::kNoSuchPhoto,
                       "no photo " + std::to_string(*unknown.begin()));
  }
  remove(std::move(positions));
}

bool PhotoSession::select(std::size_t position) {
  PhotoEntry* entry = photos_.at(position);
  if (entry == nullptr) {
    throw SessionError(SessionError::Kind::kNoSuchPhoto,
                       "There is no photo " + std::to_string(position) + " in the list.");
  }
  if (edited_ == position && editor_.picture() == entry->image.get()) {
    return false;
  }
  editPicture(pictureOf(*entry), 0, 0, 0, SessionError::Kind::kNoMemory);
  edited_ = position;
  return true;
}

void PhotoSession::stopEditing() {
  editor_.clear();
  edited_.reset();
}

void PhotoSession::setZoom(int zoom) {
  try {
    editor_.setZoom(zoom);
  } catch (const PLTextException& failure) {
    throw toolkitFailure(SessionError::Kind::kNoMemory, failure);
  }
}

void PhotoSession::panTo(PanAxis axis, int position) {
  editor_.panTo(axis, position);
}

void PhotoSession::setPanPosition(PanAxis axis, int position) {
  editor_.setPanPosition(axis, position);
}

int PhotoSession::stepCrop(PanAxis axis, int pixels) {
  return editor_.stepCrop(axis, pixels);
}

void PhotoSession::updatePreview() {
  try {
    editor_.updatePreview();
  } catch (const PLTextException& failure) {
    throw toolkitFailure(SessionError::Kind::kNoMemory, failure);
  }
}

void PhotoSession::previewZoomApproximately(int zoom) {
  try {
    editor_.previewZoomApproximately(zoom);
  } catch (const PLTextException& failure) {
    throw toolkitFailure(SessionError::Kind::kNoMemory, failure);
  }
}

void PhotoSession::resetPositions() {
  editor_.resetPositions();
}

void PhotoSession::frame(int zoom, int panX, int panY) {
  editPicture(pictureOf(editedEntry()), zoom, panX, panY, SessionError::Kind::kNoMemory);
}

bool PhotoSession::finalize() {
  if (!edited_ || !editor_.editing()) {
    return false;
  }
  PhotoEntry& entry = editedEntry();
  ToolkitBitmap& picture = pictureOf(entry);
  if (entry.damaged()) {
    // A damaged photo's picture only stands in for records kept as stored: it is not framed
    // again, and the preview goes back to it whole.
    editPicture(picture, 0, 0, 0, SessionError::Kind::kNoMemory);
    return false;
  }
  auto crop = std::make_unique<ToolkitBitmap>();
  try {
    PhotoEditor::finalCrop(picture, editor_.zoom(), editor_.pan(PanAxis::Horizontal),
                           editor_.pan(PanAxis::Vertical), *crop);
    if (sameColours(picture, *crop)) {
      // The photo keeps its own bytes (an opened photo its palette indices): nothing changed.
      editor_.edit(picture, 0, 0, 0);
      return false;
    }
    editor_.edit(*crop, 0, 0, 0);
  } catch (const PLTextException& failure) {
    throw toolkitFailure(SessionError::Kind::kNoMemory, failure);
  }
  entry.image = std::move(crop);
  unsaved_ = true;
  return true;
}

void PhotoSession::takePhotos(PhotoList list, const std::string& path,
                              std::shared_ptr<const StoredDatabase> stored) {
  if (list.empty()) {
    throw SessionError(SessionError::Kind::kNoPhotos, path + ": holds no photos");
  }
  // The first photo is prepared before anything of the old list goes, so that a failure keeps
  // the session as it was.
  editPicture(pictureOf(*list.first()), 0, 0, 0, SessionError::Kind::kNoMemory);
  photos_ = std::move(list);
  edited_ = 0;
  nextNumber_ = nextNewPhotoId(photos_);
  unsaved_ = false;
  databasePath_ = path;
  stored_ = std::move(stored);
  opened_ = SaveOptions();
  lock_.release();
}

void PhotoSession::open(const std::string& path, OpenFor purpose,
                        std::vector<std::optional<ToolkitBitmap>>* thumbnails) {
  // Taken before the file is read, so that a change while it is read counts as one at the save.
  ReplaceLock lock;
  SaveOptions read;
  if (purpose == OpenFor::kUpdate) {
    try {
      lockDatabaseForUpdate(path, lock, read);
    } catch (const SaveError& failure) {
      throw SessionError(failure);
    }
  } else if (FileFacts facts; readFileFacts(path, &facts)) {
    read.expected = facts;
  }
  std::optional<PhotoCatalogue> catalogue;
  PhotoList list;
  std::vector<std::optional<ToolkitBitmap>> rows;
  try {
    catalogue.emplace(PhotoCatalogue::open(path));
    // Only the first photo's picture is read now, to be shown; the others wait until they are.
    list = catalogue->photoListReadWhenNeeded();
    if (thumbnails != nullptr) {
      for (std::size_t i = 0; i < catalogue->photos().size(); ++i) {
        rows.push_back(catalogue->thumbnail(i, nullptr));
      }
    }
  } catch (const OpenError& failure) {
    throw openFailure(path, failure);
  } catch (const PLTextException& failure) {
    throw toolkitFailure(SessionError::Kind::kNoMemory, failure);
  }
  takePhotos(std::move(list), path, catalogue->storedDatabase());
  opened_.expected = read.expected;
  if (lock.held()) {
    lock_ = std::move(lock);
    opened_.lock = &lock_;
  }
  if (thumbnails != nullptr) {
    *thumbnails = std::move(rows);
  }
}

bool PhotoSession::overOpened(const std::string& path) const {
  if (!opened_.expected) {
    return false;
  }
  // The same name, or the same file by another name.
  FileFacts target;
  return path == databasePath_ ||
         (readFileFacts(path, &target) && target.exists &&
          target.device == opened_.expected->device && target.fileId == opened_.expected->fileId);
}

void PhotoSession::save(const std::string& path, bool overwriteChanged) {
  SaveOptions options;
  const bool over = overOpened(path);
  if (over) {
    options.lock = opened_.lock;
    if (!overwriteChanged) {
      options.expected = opened_.expected;
    }
  }
  try {
    savePhotoDatabase(photos_, path, stored_.get(), options);
  } catch (const SaveError& failure) {
    throw SessionError(failure);
  } catch (const PLTextException& failure) {
    throw toolkitFailure(SessionError::Kind::kNoMemory, failure);
  }
  unsaved_ = false;
  // What is there now is what the session holds.
  if (!over) {
    opened_.lock = nullptr;
    lock_.release();
  }
  databasePath_ = path;
  FileFacts saved;
  opened_.expected = readFileFacts(path, &saved) ? std::optional<FileFacts>(saved) : std::nullopt;
}
