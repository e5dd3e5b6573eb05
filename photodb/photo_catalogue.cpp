#include "photodb/photo_catalogue.h"

#include <cerrno>
#include <cstring>

#include "photodb/byte_order.h"
#include "photodb/palm_palette.h"
#include "photodb/photo_record.h"
#include "photodb/resource_db.h"
#include "photodb/stream_size.h"
#include "support/native_file.h"

namespace {

const ResourceEntry* entryOf(const void* record) {
  return static_cast<const ResourceEntry*>(record);
}

// The picture of a photo picture record: 160 rows of 160 palette indices after the header.
ToolkitBitmap pictureOfRecord(const ResourceEntry* entry) {
  ToolkitBitmap picture;
  const int side = kPhotoSide;
  createBitmap(picture, side, side, 8, false, Resolution{});
  const std::uint8_t* pixels = entry->data + kBitmapHeaderSize;
  for (int y = 0; y < side; ++y) {
    std::memcpy(picture.row(y), pixels + static_cast<std::size_t>(y) * side, side);
  }
  setPalette(picture, palmPalette());
  return picture;
}

}  // namespace

std::int64_t palmEpochOffset() {
  return kPalmEpochOffset;
}

void PhotoCatalogue::DbDeleter::operator()(ResourceDb* db) const {
  ResourceDbDeleter{}(db);
}

PhotoCatalogue::PhotoCatalogue(PhotoCatalogue&&) noexcept = default;
PhotoCatalogue& PhotoCatalogue::operator=(PhotoCatalogue&&) noexcept = default;
PhotoCatalogue::~PhotoCatalogue() = default;

PhotoCatalogue PhotoCatalogue::open(const std::string& path, bool noPhotosIsAnError) {
  std::FILE* stream = openFile(pathFromUtf8(path), "rb");
  if (stream == nullptr) {
    throw OpenError(OpenError::Kind::kUnreadable, path + ": " + std::strerror(errno));
  }
  return open(stream, path, noPhotosIsAnError);
}

PhotoCatalogue PhotoCatalogue::open(std::FILE* stream, const std::string& path,
                                    bool noPhotosIsAnError) {
  PhotoCatalogue catalogue;
  catalogue.db_.reset(dbCreate());
  if (catalogue.db_ == nullptr) {
    if (stream != nullptr) {
      std::fclose(stream);
    }
    throw PLTextException(kToolkitErrNoMemory, "Out of memory");
  }
  ResourceDb* db = catalogue.db_.get();
  std::uint32_t count = 0;
  std::uint64_t fileSize = 0;
  bool sized = false;
  if (stream != nullptr) {
    count = static_cast<std::uint32_t>(dbRead(db, stream));
    sized = streamFileSize(stream, &fileSize);
    std::fclose(stream);
  }
  // A count of 0 is also what a sound database without resources reads as: only a file that
  // holds at least a header and an empty table is one.
  const bool emptyDatabase = sized && fileSize >= kDbHeaderSize + kDbGapSize &&
                             db->header.numRecords == 0 && dbFirstEntry(db) == nullptr;
  if (count == 0 && !emptyDatabase) {
    throw OpenError(OpenError::Kind::kNotDatabase, path + ": not a photo database");
  }

  const ResourceDbHeader& header = db->header;
  catalogue.header_.name.assign(header.name, strnlen(header.name, sizeof header.name));
  catalogue.header_.type = header.type;
  catalogue.header_.creator = header.creator;
  catalogue.header_.version = header.version;
  catalogue.header_.creationDate = header.creationDate;
  catalogue.header_.modificationDate = header.modificationDate;
  catalogue.header_.lastBackupDate = header.lastBackupDate;

  for (ResourceEntry* e = dbFirstEntry(db); e != nullptr; e = entryNext(e)) {
    if (isPhotoPictureRecord(e->id, e->length)) {
      CataloguedPhoto photo;
      photo.photoId = static_cast<std::int32_t>(photoIdForPictureRecord(e->id));
      photo.pictureId = e->id;
      photo.pictureSize = e->length;
      const ResourceEntry* thumbnail =
          dbFindEntry(db, kPhotoRecordType, thumbnailRecordId(photo.photoId));
      if (thumbnail != nullptr) {
        photo.thumbnailSize = thumbnail->length;
      }
      catalogue.photos_.insert(catalogue.photos_.begin(), photo);
      catalogue.pictureRecords_.insert(catalogue.pictureRecords_.begin(), e);
      catalogue.thumbnailRecords_.insert(catalogue.thumbnailRecords_.begin(), thumbnail);
    } else if (isPictureRecordId(e->id) && e->length >= 2 &&
               readBigEndian(e->data, 2) == std::uint32_t{kPhotoSide}) {
      // Never became a photo; its header still tells what it was meant to be.
      catalogue.cutShort_.push_back({static_cast<std::int32_t>(photoIdForPictureRecord(e->id)),
                                     e->length, kPhotoPictureRecordLength});
    }
  }
  if (noPhotosIsAnError && catalogue.photos_.empty()) {
    throw OpenError(OpenError::Kind::kNoPhotos, path + ": holds no photos");
  }
  return catalogue;
}

ToolkitBitmap PhotoCatalogue::picture(std::size_t index) const {
  return pictureOfRecord(entryOf(pictureRecords_.at(index)));
}

std::optional<ToolkitBitmap> PhotoCatalogue::thumbnail(std::size_t index,
                                                       std::string* fault) const {
  const ResourceEntry* entry = entryOf(thumbnailRecords_.at(index));
  if (entry == nullptr) {
    return std::nullopt;
  }
  BitmapHeader header{};
  if (!readBitmapHeader(entry->data, entry->length, header) ||
      !isReadableBitmap(header, entry->length)) {
    if (fault != nullptr) {
      if (entry->length < kPhotoThumbnailRecordLength) {
        *fault = "is cut short (" + std::to_string(entry->length) + " of " +
                 std::to_string(kPhotoThumbnailRecordLength) + " bytes)";
      } else {
        *fault = "is not an 8-bit picture this tool can show";
      }
    }
    return std::nullopt;
  }
  ToolkitBitmap picture;
  createBitmap(picture, header.width, header.height, 8, false, {});
  for (unsigned y = 0; y < header.height; ++y) {
    std::memcpy(picture.row(static_cast<int>(y)),
                entry->data + kBitmapHeaderSize + std::size_t{y} * header.rowBytes, header.width);
  }
  setPalette(picture, palmPalette());
  return picture;
}

PhotoList PhotoCatalogue::photoList() const {
  PhotoList list;
  for (std::size_t i = 0; i < photos_.size(); ++i) {
    auto photo = std::make_unique<PhotoEntry>();
    photo->image = std::make_unique<ToolkitBitmap>(picture(i));
    photo->photoId = photos_[i].photoId;
    list.append(std::move(photo));
  }
  return list;
}
