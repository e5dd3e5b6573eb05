// The photos in a database file as they are stored: the read side of saving. Opening reads the
// file once and tells a file that is no database apart from a database without photos; the
// catalogue then lists each photo's number, record ids and sizes, and gives its picture and
// thumbnail as pictures in the Palm palette, or the whole set as a PhotoList to edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/toolkit.h"
#include "photodb/photo_list.h"

struct ResourceDb;

// A database that could not be opened as one with photos. message is the whole report
// ("/x/y.pdb: not a photo database"); kind tells a front end which it was.
class OpenError : public std::runtime_error {
 public:
  enum class Kind {
    kUnreadable,   // the file cannot be opened for reading (errno tells why)
    kNotDatabase,  // the file is not a resource database, or is damaged beyond reading
    kNoPhotos,     // a sound database that holds no photo
  };

  OpenError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The header fields a reader shows. Dates are seconds since 1904-01-01; 0 = never.
struct CatalogueHeader {
  std::string name;
  std::uint32_t type = 0;
  std::uint32_t creator = 0;
  std::uint16_t version = 0;
  std::uint32_t creationDate = 0;
  std::uint32_t modificationDate = 0;
  std::uint32_t lastBackupDate = 0;
};
// Seconds from 1904-01-01 (the dates above) to 1970-01-01.
std::int64_t palmEpochOffset();

struct CataloguedPhoto {
  std::int32_t photoId = 0;
  std::uint32_t pictureId = 0;
  std::uint32_t pictureSize = 0;               // bytes of the picture record
  std::optional<std::uint32_t> thumbnailSize;  // bytes of the thumbnail record, when there is one
};

// A picture id whose record is too short to be a photo although it says it is 160 wide.
struct CutShortPicture {
  std::int32_t photoId = 0;
  std::uint32_t size = 0;
  std::uint32_t expected = 0;
};

class PhotoCatalogue {
 public:
  // Reads the database in stream (opened for binary reading) and closes it; path names it in
  // the messages. Throws OpenError (kNotDatabase for a null stream or a file that is no resource
  // database; kNoPhotos only when noPhotosIsAnError) and PLTextException when memory runs out.
  static PhotoCatalogue open(std::FILE* stream, const std::string& path,
                             bool noPhotosIsAnError = true);
  // As open, opening path first (OpenError kUnreadable when it cannot be).
  static PhotoCatalogue open(const std::string& path, bool noPhotosIsAnError = true);

  PhotoCatalogue(PhotoCatalogue&&) noexcept;
  PhotoCatalogue& operator=(PhotoCatalogue&&) noexcept;
  ~PhotoCatalogue();

  const CatalogueHeader& header() const { return header_; }
  // Every resource of 4000 and above holding a whole 160 x 160 record, in the reverse of the
  // file's resource order (the order of the window's list). A photo's thumbnail is the Tbmp
  // resource whose id is the photo number.
  const std::vector<CataloguedPhoto>& photos() const { return photos_; }
  const std::vector<CutShortPicture>& cutShortPictures() const { return cutShort_; }

  // The picture of photos()[index], 160 x 160 at 8 bits per pixel with the Palm palette.
  ToolkitBitmap picture(std::size_t index) const;
  // The thumbnail of photos()[index] in the Palm palette; nothing when the photo has none. When
  // the record cannot be shown, nothing and *fault says why ("is cut short (10 of 6100 bytes)").
  std::optional<ToolkitBitmap> thumbnail(std::size_t index, std::string* fault) const;

  // The photos as an editable list, in photos() order. The catalogue keeps its records.
  PhotoList photoList() const;

 private:
  struct DbDeleter {
    void operator()(ResourceDb* db) const;
  };
  PhotoCatalogue() = default;

  std::unique_ptr<ResourceDb, DbDeleter> db_;
  CatalogueHeader header_;
  std::vector<CataloguedPhoto> photos_;
  std::vector<CutShortPicture> cutShort_;
  // The records behind photos_, in the same order (opaque: the container stays private).
  std::vector<const void*> pictureRecords_;
  std::vector<const void*> thumbnailRecords_;
};
