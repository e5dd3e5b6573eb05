// Opening a photo database: which records make photos, which are damaged, and what is kept.
#include "photodb/photo_catalogue.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "photodb/byte_order.h"
#include "photodb/palm_palette.h"
#include "photodb/photo_database.h"
#include "photodb/photo_record.h"
#include "photodb/resource_db.h"
#include "photodb/stream_size.h"
#include "support/native_file.h"

namespace {

const ResourceEntry* entryOf(const void* record) {
  return static_cast<const ResourceEntry*>(record);
}

// The system palette defines colours 0 to 230; the entries above repeat black, and a save would
// store them as 230.
constexpr std::uint8_t kLastPaletteColour = 230;
// The mid-grey a damaged picture shows where its record holds no pixels.
constexpr std::uint8_t kStandInGrey = 221;

// The photo numbers whose picture ids are picture ids (4000 and above): 2000 to kMaxPhotoId.
constexpr bool isPhotoPictureId(std::uint32_t id) {
  return isPictureRecordId(id) && id <= pictureRecordId(kMaxPhotoId);
}
// A Tbmp that can be a thumbnail: its id is a photo number below the picture ids.
constexpr bool isThumbnailId(std::uint32_t id) {
  return id >= static_cast<std::uint32_t>(kMinPhotoId) && !isPictureRecordId(id);
}

// The first 16 bytes of every picture record this program writes, in file order.
std::array<std::uint8_t, kBitmapHeaderSize> pictureHeaderBytes() {
  std::array<std::uint8_t, kBitmapHeaderSize> bytes{};
  const BitmapHeader header = photoBitmapHeader(kPhotoSide);
  std::memcpy(bytes.data(), &header, sizeof header);
  bitmapHeaderToFileOrder(bytes.data());
  return bytes;
}

std::string ofBytes(std::uint32_t length, std::uint32_t expected) {
  return "(" + std::to_string(length) + " of " + std::to_string(expected) + " bytes)";
}

// What keeps a picture record from being shown and saved again as it is; empty when nothing does.
// Only a record exactly as this program writes it round-trips byte for byte.
std::string pictureFault(const ResourceEntry* entry) {
  if (entry == nullptr) {
    return "is missing (only the thumbnail is stored)";
  }
  if (entry->length < kPhotoPictureRecordLength) {
    return "is cut short " + ofBytes(entry->length, kPhotoPictureRecordLength);
  }
  if (entry->length > kPhotoPictureRecordLength) {
    return "is longer than a photo's picture (" + std::to_string(entry->length) + " bytes, not " +
           std::to_string(kPhotoPictureRecordLength) + ")";
  }
  static const auto expected = pictureHeaderBytes();
  if (std::memcmp(entry->data, expected.data(), expected.size()) != 0) {
    return "is not stored as a 160 x 160 picture of 8 bits per pixel";
  }
  const std::uint8_t* pixels = entry->data + kBitmapHeaderSize;
  const std::uint8_t* end = pixels + std::size_t{kPhotoSide} * kPhotoSide;
  if (std::any_of(pixels, end, [](std::uint8_t p) { return p > kLastPaletteColour; })) {
    return "uses colours the phone's palette does not have";
  }
  return {};
}

// The picture of a photo picture record: 160 rows of 160 palette indices after the header, as
// many of them as the record holds, mid-grey for the rest.
ToolkitBitmap pictureOfRecord(const ResourceEntry* entry) {
  ToolkitBitmap picture;
  const int side = kPhotoSide;
  createBitmap(picture, side, side, 8, false, Resolution{});
  const std::size_t held = entry == nullptr || entry->length < kBitmapHeaderSize
                               ? 0
                               : entry->length - std::size_t{kBitmapHeaderSize};
  for (int y = 0; y < side; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * side;
    const std::size_t copied = held > start ? std::min<std::size_t>(held - start, side) : 0;
    if (copied != 0) {
      std::memcpy(picture.row(y), entry->data + kBitmapHeaderSize + start, copied);
    }
    std::memset(picture.row(y) + copied, kStandInGrey, side - copied);
  }
  setPalette(picture, palmPalette());
  return picture;
}

StoredRecord storedRecord(const ResourceEntry* entry) {
  return {entry->type, entry->id,
          std::vector<std::uint8_t>(entry->data, entry->data + entry->length)};
}

// A photo as the records of a database make it, and where the record it was made from lies.
struct ClaimedPhoto {
  std::int32_t photoId = 0;
  const ResourceEntry* picture = nullptr;
  const ResourceEntry* thumbnail = nullptr;
  std::size_t position = 0;  // of the picture, or of the thumbnail when there is no picture
};

// Which records of a database are whose, each record taken at most once. Assigned in three
// rounds, so that a whole picture keeps its thumbnail even where that thumbnail's id is also a
// picture id (photo 4000's thumbnail has photo 2000's picture id): whole pictures, then shorter
// ones, then thumbnails without a picture. Every record of a picture id is a photo, so a number
// stored twice shows as two photos (a save refuses them until one goes); a second thumbnail of a
// number is no photo's. The photos run in the reverse of the file order of the records they were
// made from.
class RecordClaims {
 public:
  explicit RecordClaims(ResourceDb* db) {
    for (ResourceEntry* e = dbFirstEntry(db); e != nullptr; e = entryNext(e)) {
      if (e->type == kPhotoRecordType) {
        bitmapsById_[e->id].push_back(e);
      }
    }
    enum class Round { kWholePictures, kShortPictures, kThumbnails };
    for (const Round round : {Round::kWholePictures, Round::kShortPictures, Round::kThumbnails}) {
      std::size_t position = 0;
      for (ResourceEntry* e = dbFirstEntry(db); e != nullptr; e = entryNext(e), ++position) {
        if (taken(e)) {
          continue;
        }
        if (round != Round::kThumbnails && isPhotoPictureId(e->id) &&
            (round == Round::kShortPictures || e->length >= kPhotoPictureRecordLength)) {
          addPhoto(static_cast<std::int32_t>(photoIdForPictureRecord(e->id)), e, position);
        } else if (round == Round::kThumbnails && e->type == kPhotoRecordType &&
                   isThumbnailId(e->id) && numbers_.count(e->id) == 0) {
          addPhoto(static_cast<std::int32_t>(e->id), nullptr, position);
        }
      }
    }
    std::stable_sort(
        photos_.begin(), photos_.end(),
        [](const ClaimedPhoto& a, const ClaimedPhoto& b) { return a.position > b.position; });
  }

  bool taken(const ResourceEntry* entry) const { return claimed_.count(entry) != 0; }
  const std::vector<ClaimedPhoto>& photos() const { return photos_; }

 private:
  // Makes a photo of picture (or, when it is null, of its thumbnail alone) and claims its
  // thumbnail: the first Tbmp of the photo number that nothing has taken.
  void addPhoto(std::int32_t photoId, const ResourceEntry* picture, std::size_t position) {
    ClaimedPhoto photo{photoId, picture, nullptr, position};
    claimed_.insert(picture);
    const auto bitmaps = bitmapsById_.find(thumbnailRecordId(photoId));
    if (bitmaps != bitmapsById_.end()) {
      for (auto e = bitmaps->second.begin();
           e != bitmaps->second.end() && photo.thumbnail == nullptr; ++e) {
        if (!taken(*e)) {
          photo.thumbnail = *e;
        }
      }
    }
    claimed_.insert(photo.thumbnail);
    numbers_.insert(photoId);
    photos_.push_back(photo);
  }

  std::map<std::uint32_t, std::vector<const ResourceEntry*>> bitmapsById_;  // Tbmp, file order
  std::set<const ResourceEntry*> claimed_;
  std::set<std::int32_t> numbers_;
  std::vector<ClaimedPhoto> photos_;
};

// A database without resources is taken only when it is nothing but that: a header that says it
// is a resource database and an empty table, with or without the two-byte gap. A file of zeros
// or a folder read as a file is not one.
bool isEmptyResourceDatabase(ResourceDb* db, std::uint64_t fileSize) {
  return db->header.numRecords == 0 && dbFirstEntry(db) == nullptr &&
         (db->header.attributes & kDbAttributeResource) != 0 &&
         (fileSize == kDbHeaderSize || fileSize == kDbHeaderSize + kDbGapSize);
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
  // A FIFO would keep the open waiting for a writer, so the kind of file is asked first.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(pathFromUtf8(path), error);
  if (!error && std::filesystem::is_directory(status)) {
    throw OpenError(OpenError::Kind::kNotDatabase, path + ": is a directory");
  }
  if (!error && !std::filesystem::is_regular_file(status)) {
    throw OpenError(OpenError::Kind::kNotDatabase, path + ": not a regular file");
  }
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
    // The container answers 0 for a file it cannot read as for one that is no database; only
    // the stream knows which.
    const int readError = std::ferror(stream) != 0 ? errno : 0;
    sized = streamFileSize(stream, &fileSize);
    std::fclose(stream);
    if (count == 0 && readError != 0) {
      throw OpenError(OpenError::Kind::kUnreadable,
                      path + ": cannot read: " + std::strerror(readError));
    }
  }
  if (count == 0 && !(sized && isEmptyResourceDatabase(db, fileSize))) {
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

  const RecordClaims claims(db);
  for (const ClaimedPhoto& claimed : claims.photos()) {
    CataloguedPhoto photo;
    photo.photoId = claimed.photoId;
    photo.pictureId = pictureRecordId(static_cast<std::uint32_t>(claimed.photoId));
    if (claimed.picture != nullptr) {
      photo.pictureSize = claimed.picture->length;
    }
    if (claimed.thumbnail != nullptr) {
      photo.thumbnailSize = claimed.thumbnail->length;
    }
    photo.pictureFault = pictureFault(claimed.picture);
    catalogue.photos_.push_back(photo);
    catalogue.pictureRecords_.push_back(claimed.picture);
    catalogue.thumbnailRecords_.push_back(claimed.thumbnail);
  }
  auto stored = std::make_shared<StoredDatabase>();
  stored->header = header;
  for (ResourceEntry* e = dbFirstEntry(db); e != nullptr; e = entryNext(e)) {
    if (!claims.taken(e)) {
      stored->records.push_back(storedRecord(e));
    }
  }
  catalogue.stored_ = std::move(stored);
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
        *fault = "is cut short " + ofBytes(entry->length, kPhotoThumbnailRecordLength);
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
    if (photos_[i].damaged()) {
      photo->damage = photos_[i].damage();
      auto stored = std::make_shared<StoredPhotoRecords>();
      for (const void* record : {pictureRecords_[i], thumbnailRecords_[i]}) {
        if (record != nullptr) {
          stored->records.push_back(storedRecord(entryOf(record)));
        }
      }
      photo->stored = std::move(stored);
    }
    list.append(std::move(photo));
  }
  return list;
}

std::shared_ptr<const StoredDatabase> PhotoCatalogue::storedDatabase() const {
  return stored_;
}
