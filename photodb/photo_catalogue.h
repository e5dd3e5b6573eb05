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
#include "photodb/stored_records.h"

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
  std::uint32_t pictureId = 0;                 // photoId + 2000
  std::optional<std::uint32_t> pictureSize;    // bytes of the picture record, when there is one
  std::optional<std::uint32_t> thumbnailSize;  // bytes of the thumbnail record, when there is one
  // For a photo whose picture cannot be shown as stored, what is wrong with the picture record
  // ("is cut short (100 of 25616 bytes)", "is missing"); empty for a sound photo.
  std::string pictureFault;

  bool damaged() const { return !pictureFault.empty(); }
  // The whole report on a damaged photo ("the picture is cut short (100 of 25616 bytes)"); empty
  // for a sound one.
  std::string damage() const { return damaged() ? "the picture " + pictureFault : std::string(); }
};

// A record that belongs to no photo, as a listing names it.
struct OtherRecord {
  std::uint32_t type = 0;
  std::uint16_t id = 0;
  std::uint32_t size = 0;  // bytes
};

class PhotoCatalogue {
 public:
  // Reads the database in stream (opened for binary reading) and closes it; path names it in
  // the messages. Throws OpenError (kUnreadable, "PATH: cannot read: REASON", when reading fails;
  // kNotDatabase, "PATH: not a photo database", for a null stream or a file that is no resource
  // database; kNoPhotos only when noPhotosIsAnError) and PLTextException when memory runs out. A
  // database without resources is one only when it is a header with the resource attribute and an
  // empty table, nothing more.
  static PhotoCatalogue open(std::FILE* stream, const std::string& path,
                             bool noPhotosIsAnError = true);
  // As open, opening path first: a directory ("PATH: is a directory") and anything else that is
  // not a regular file ("PATH: not a regular file", a FIFO or a device, never waited on) are
  // refused as kNotDatabase before it is opened; kUnreadable when it cannot be opened.
  static PhotoCatalogue open(const std::string& path, bool noPhotosIsAnError = true);
  // Whether open(path, false) would take the file as a database, judged from its header and
  // resource table alone, without reading a record: for a check before the file is replaced.
  static bool isDatabaseFile(const std::string& path);
  // The header and photos() of the database at path as open(path, false) finds them, read from
  // the header, the record table and, for the check of each picture, that record alone: no
  // record is kept, so a listing of thousands of photos takes little memory. picture, thumbnail,
  // photoList and storedDatabase of a listing throw std::logic_error.
  static PhotoCatalogue openListing(const std::string& path);
  // As openListing, but without the check of each picture, so from the header and the record
  // table alone: the photos' numbers and sizes for a rule on numbering (a full database refused at
  // once), every pictureFault empty.
  static PhotoCatalogue openNumbers(const std::string& path);

  PhotoCatalogue(PhotoCatalogue&&) noexcept;
  PhotoCatalogue& operator=(PhotoCatalogue&&) noexcept;
  ~PhotoCatalogue();

  const CatalogueHeader& header() const { return header_; }
  // Every photo, in the reverse of the file's resource order (the order of the window's list):
  // one per photo number, for a record of that number's picture id (of any length and type; 4000
  // to 6000 are the picture ids of the numbers a database holds) or, when there is none, a Tbmp
  // thumbnail record (ids 1 to 3999). A photo is sound when its picture record is exactly a
  // 160 x 160 picture as this program writes it, with colours the phone's palette defines;
  // otherwise it is damaged and pictureFault says why. A photo's thumbnail is the Tbmp resource
  // whose id is the photo number. Records no photo takes, duplicates included, are in
  // storedDatabase().
  const std::vector<CataloguedPhoto>& photos() const { return photos_; }

  // The number the next new photo gets (nextNewPhotoId of photoList()), known without a picture:
  // a full database can be refused before any is read.
  std::int32_t nextNewPhotoId() const;

  // The records no photo takes, in the file's order (those storedDatabase() keeps).
  const std::vector<OtherRecord>& otherRecords() const { return others_; }

  // The picture of photos()[index], 160 x 160 at 8 bits per pixel with the Palm palette. For a
  // damaged photo a stand-in: the pixel rows the record holds, mid-grey where it holds none.
  ToolkitBitmap picture(std::size_t index) const;
  // The thumbnail of photos()[index] in the Palm palette; nothing when the photo has none. When
  // the record cannot be shown, nothing and *fault says why ("is cut short (10 of 6100 bytes)").
  std::optional<ToolkitBitmap> thumbnail(std::size_t index, std::string* fault) const;

  // The photos as an editable list, in photos() order. A damaged photo's entry carries its damage
  // and its stored records, which a save writes back unchanged. The catalogue keeps its records.
  PhotoList photoList() const;
  // As photoList, but no picture is read yet: each photo reads its own from its record when it
  // is first needed (PhotoEntry::picture), so that thousands of photos open at once. The records
  // stay in memory, also after the catalogue is gone, while a photo of the list may read them.
  PhotoList photoListReadWhenNeeded() const;
  // The header and every record that belongs to no photo, for a save that keeps them.
  std::shared_ptr<const StoredDatabase> storedDatabase() const;

 private:
  struct DbDeleter {
    void operator()(ResourceDb* db) const;
  };
  // What a read keeps: every record (open), or the record table with each picture checked
  // (openListing) or not (openNumbers).
  enum class Reading { kRecords, kListing, kNumbers };
  PhotoCatalogue() = default;
  static PhotoCatalogue read(std::FILE* stream, const std::string& path, bool noPhotosIsAnError,
                             Reading reading);
  void requireRecords() const;
  PhotoList makePhotoList(bool pictureWhenNeeded) const;

  // Both shared with the photos of photoListReadWhenNeeded.
  std::shared_ptr<ResourceDb> db_;
  std::shared_ptr<std::uint8_t> recordBytes_;  // where the records' data lie
  CatalogueHeader header_;
  std::vector<CataloguedPhoto> photos_;
  std::vector<OtherRecord> others_;
  // The records behind photos_, in the same order (opaque: the container stays private).
  std::vector<const void*> pictureRecords_;
  std::vector<const void*> thumbnailRecords_;
  std::shared_ptr<const StoredDatabase> stored_;
  bool listing_ = false;  // made by openListing or openNumbers: the records hold no bytes
};
