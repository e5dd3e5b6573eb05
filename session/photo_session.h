// The photo session: the photos of one database being prepared, the photo being edited, the
// numbers new photos get, whether anything is unsaved, and the database they came from. The
// window maps its controls onto these calls and the command-line tool runs its commands through
// them, so numbering, removal, the full-database rule and what a failed step leaves behind have
// one home.
//
// Every call either does all it says or throws SessionError and leaves the session exactly as it
// was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "editing/photo_editor.h"
#include "photodb/file_replace.h"
#include "photodb/photo_database.h"
#include "photodb/photo_list.h"

// Why a session call did nothing.
class SessionError : public std::runtime_error {
 public:
  enum class Kind {
    kFull,           // no photo can be added: the count or the numbers are used up
    kNumberTaken,    // another photo already has the number asked for
    kNoSuchPhoto,    // no photo has the number (or position) named
    kNothingEdited,  // the call needs a photo being edited
    kUnreadable,     // a file cannot be read; reason() and status() say why
    kNotAnImage,     // the toolkit takes the file for no picture it can show; reason() says why
    kNoMemory,       // a picture could not be prepared (memory ran out); reason() says why
    kNotDatabase,    // the file is no photo database
    kNoPhotos,       // the database holds no photos
    kSave,           // the save failed; saveFailure() tells how
  };

  // message is the whole sentence; reason the lower layer's own words (the system's for an
  // unreadable file, the toolkit's for a picture), and status its number (errno, the toolkit's
  // code).
  SessionError(Kind kind, const std::string& message, std::string reason = {}, int status = 0)
      : std::runtime_error(message), kind_(kind), reason_(std::move(reason)), status_(status) {}
  explicit SessionError(const SaveError& failure)
      : std::runtime_error(failure.what()),
        kind_(Kind::kSave),
        status_(failure.status()),
        save_(failure) {}

  Kind kind() const { return kind_; }
  const std::string& reason() const { return reason_; }
  int status() const { return status_; }
  // The failed save as the save reported it; null for every other kind.
  const SaveError* saveFailure() const { return save_ ? &*save_ : nullptr; }

 private:
  Kind kind_;
  std::string reason_;
  int status_ = 0;
  std::optional<SaveError> save_;
};

// How a database is opened: only to read it, or to save over it afterwards, holding the lock on
// replacing it from before the read until the session ends, so that no other program's change in
// between is lost.
enum class OpenFor { kReading, kUpdate };

class PhotoSession {
 public:
  PhotoSession() = default;
  // The save options point into the session, so it stays where it was made.
  PhotoSession(const PhotoSession&) = delete;
  PhotoSession& operator=(const PhotoSession&) = delete;

  const PhotoList& photos() const { return photos_; }
  // The photo being edited, with its zoom, pan, working and preview pictures.
  const PhotoEditor& editor() const { return editor_; }
  // The position of the photo being edited in photos(); nothing while none is.
  std::optional<std::size_t> editedPosition() const { return edited_; }
  // The number the next new photo gets.
  std::int32_t nextNumber() const { return nextNumber_; }
  // Whether a photo was added, replaced, framed anew or removed since the last open or save.
  bool unsaved() const { return unsaved_; }
  // The database last opened or saved; empty before either.
  const std::string& databasePath() const { return databasePath_; }

  // Why one more photo cannot be added (the sentence to show); nothing when it can.
  std::optional<std::string> whyNoRoom() const;

  // The picture of an image file, decoded and enlarged when small. Throws kUnreadable when the
  // file cannot be opened and kNotAnImage when the toolkit refuses it.
  static std::unique_ptr<ToolkitBitmap> readPicture(const std::string& path);

  // Adds picture as a new photo with the next number and edits it at the editor's zoom and pan.
  // Throws kFull, and kNotAnImage when the picture is too large to show.
  void add(std::unique_ptr<ToolkitBitmap> picture);
  // Adds a finished picture (a 160 × 160 crop) as a new photo without editing it: with the next
  // number, or with number when given. Throws kFull, and kNumberTaken for a number in use.
  void append(ToolkitBitmap picture, std::optional<std::int32_t> number = std::nullopt);
  // Gives the photo being edited a new picture, edited at the editor's zoom and pan; it keeps its
  // number, and a damaged photo's stored records give way. Throws kNothingEdited, and kNotAnImage
  // when the picture is too large to show.
  void replace(std::unique_ptr<ToolkitBitmap> picture);
  // Removes the photos at positions (each one in range, any order); the others keep their numbers.
  // The photo after the last removed one is edited next at zoom 0, or none when there is none or
  // it cannot be shown: then the answer says why (kNoMemory), and the photos are removed all the
  // same. Throws kNoSuchPhoto for a position out of range, removing nothing.
  std::optional<SessionError> remove(std::vector<std::size_t> positions);
  // Removes the photos with these numbers. Throws kNoSuchPhoto naming the first number no photo
  // has.
  void removeNumbers(const std::set<std::int32_t>& numbers);
  // Edits the photo at position at zoom and pan 0; false, with nothing done, when it is already
  // the one edited. Throws kNoSuchPhoto, and kNoMemory when it cannot be shown.
  bool select(std::size_t position);
  // Ends editing: the preview and working pictures go, the photos stay.
  void stopEditing();

  // Zoom and pan of the photo being edited (without one, only the positions are kept). setZoom
  // throws kNoMemory when the zoom is too large for memory.
  void setZoom(int zoom);
  void panTo(PanAxis axis, int position);
  void setPanPosition(PanAxis axis, int position);
  int stepCrop(PanAxis axis, int pixels);
  void updatePreview();
  void previewZoomApproximately(int zoom);
  // Zoom and pan positions back to 0, nothing rebuilt.
  void resetPositions();
  // Frames the photo being edited at a zoom and pan at once (a face box turned into them, or the
  // command line's --zoom and --pan). Throws kNoMemory.
  void frame(int zoom, int panX, int panY);

  // Stores the preview's square as the photo's picture and edits it at zoom and pan 0. True when
  // the picture changed; a picture the square shows exactly as it is (colour for colour) keeps its
  // own bytes, and a damaged photo is only shown whole again. Throws kNoMemory.
  bool finalize();

  // Replaces the photos with those of the database at path and edits the first at zoom 0; the
  // other photos' pictures stay in their records until a photo is shown or saved. With
  // thumbnails, also gives the stored thumbnail of each photo (nothing where a photo has none that
  // can be shown), for rows that show them. Throws kUnreadable, kNotDatabase, kNoPhotos,
  // kNoMemory, and kSave (kBusy) when another program holds the lock for update.
  void open(const std::string& path, OpenFor purpose = OpenFor::kReading,
            std::vector<std::optional<ToolkitBitmap>>* thumbnails = nullptr);
  // Replaces the photos with list, as opened from the database at path whose other records are
  // stored (null: none), and edits the first at zoom 0. Nothing is unsaved; new photos are
  // numbered above the largest number in list. Throws kNoPhotos for an empty list and kNoMemory.
  void takePhotos(PhotoList list, const std::string& path,
                  std::shared_ptr<const StoredDatabase> stored = nullptr);

  // Saves the photos to path, keeping the opened database's other records and header. Over the
  // database last opened or saved (by any name), the save fails with kChanged when another program
  // changed it since, unless overwriteChanged. Throws kSave.
  void save(const std::string& path, bool overwriteChanged = false);

  // The editor itself, for a preview of a picture outside the photos (benchmarks and tests of
  // the window's painting); the session's own calls edit only its photos.
  PhotoEditor& editorOfOwnPicture() { return editor_; }

 private:
  PhotoEntry& editedEntry() const;
  // The entry's picture, read from its database record the first time; throws kNoMemory.
  static ToolkitBitmap& pictureOf(PhotoEntry& entry);
  // Edits picture at a zoom and pan; on a toolkit failure throws kind with the toolkit's words.
  void editPicture(ToolkitBitmap& picture, int zoom, int panX, int panY, SessionError::Kind kind);
  void requireRoom() const;
  bool overOpened(const std::string& path) const;

  PhotoList photos_;
  PhotoEditor editor_;
  std::optional<std::size_t> edited_;
  std::int32_t nextNumber_ = kFirstPhotoId;
  bool unsaved_ = false;
  std::string databasePath_;
  // The database's records of no photo and its header, kept by every save; null for photos not
  // opened from a database.
  std::shared_ptr<const StoredDatabase> stored_;
  // The file at databasePath_ as it was when opened or last saved, and the lock held on it when
  // it was opened for update.
  SaveOptions opened_;
  ReplaceLock lock_;
};
