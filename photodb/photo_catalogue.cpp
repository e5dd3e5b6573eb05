// Opening a photo database: which records make photos, which are damaged, and what is kept.
#include "photodb/photo_catalogue.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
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
// bytes are the record's, read when its length is that of a photo's picture.
std::string pictureFault(const ResourceEntry* entry,
                         const std::function<const std::uint8_t*(const ResourceEntry*)>& bytes) {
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
  const std::uint8_t* data = bytes(entry);
  if (std::memcmp(data, expected.data(), expected.size()) != 0) {
    return "is not stored as a 160 x 160 picture of 8 bits per pixel";
  }
  const std::uint8_t* pixels = data + kBitmapHeaderSize;
  const std::uint8_t* end = pixels + std::size_t{kPhotoSide} * kPhotoSide;
  // The highest index over the whole picture rather than a search that stops at the first
  // colour too high: a loop without an early exit runs many bytes at a step, and a sound picture,
  // the common case, is read to its end either way.
  std::uint8_t highest = 0;
  for (const std::uint8_t* p = pixels; p != end; ++p) {
    highest = std::max(highest, *p);
  }
  if (highest > kLastPaletteColour) {
    return "uses colours the phone's palette does not have";
  }
  return {};
}

// The picture of a photo picture record: 160 rows of 160 palette indices after the header, as
// many of them as the record holds, mid-grey for the rest.
ToolkitBitmap pictureOfRecord(const ResourceEntry* entry) {
  ToolkitBitmap picture;
  const int side = kPhotoSide;
  // Every byte is written below: the rows held, then grey.
  createBitmapForOverwrite(picture, side, side, 8, false, Resolution{});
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

// Reads the bytes of every record of db, whose table alone dbReadTable read, from stream in one
// piece into memory of large pages, and points each record's data into it. A block per record,
// as the container reads a database, costs a page fault for every 4 KiB of a file that holds
// thousands of photos, which on our virtual machines was most of an open's time; large pages take
// a few dozen. bytes keeps the memory; false when the file cannot be read to its end.
bool readRecordBytes(ResourceDb* db, std::FILE* stream, std::shared_ptr<std::uint8_t>& bytes) {
  ResourceEntry* first = dbFirstEntry(db);
  if (first == nullptr) {
    return true;
  }
  // In table order the records lie one after another to the end of the file.
  ResourceEntry* last = first;
  for (ResourceEntry* e = first; e != nullptr; e = entryNext(e)) {
    last = e;
  }
  const std::uint32_t start = first->dataOffset;
  const std::size_t size = std::size_t{last->dataOffset} + last->length - start;
  try {
    bytes = std::shared_ptr<std::uint8_t>(
        static_cast<std::uint8_t*>(allocatePixelMemory(size)),
        [size](std::uint8_t* memory) { releasePixelMemory(memory, size); });
  } catch (const std::bad_alloc&) {
    throw PLTextException(kToolkitErrNoMemory, "Out of memory");
  }
  if (std::fseek(stream, static_cast<long>(start), SEEK_SET) != 0 ||
      std::fread(bytes.get(), 1, size, stream) != size) {
    return false;
  }
  for (ResourceEntry* e = first; e != nullptr; e = entryNext(e)) {
    e->data = bytes.get() + (e->dataOffset - start);
  }
  return true;
}

}  // namespace

std::int64_t palmEpochOffset() {
  return kPalmEpochOffset;
}

void PhotoCatalogue::DbDeleter::operator()(ResourceDb* db) const {
  // The records' bytes lie in the catalogue's own memory (readRecordBytes), which the container
  // must not free.
  for (ResourceEntry* e = dbFirstEntry(db); e != nullptr; e = entryNext(e)) {
    e->data = nullptr;
  }
  ResourceDbDeleter{}(db);
}

PhotoCatalogue::PhotoCatalogue(PhotoCatalogue&&) noexcept = default;
PhotoCatalogue& PhotoCatalogue::operator=(PhotoCatalogue&&) noexcept = default;
PhotoCatalogue::~PhotoCatalogue() = default;

namespace {

// Opens path for reading: a directory and anything else that is not a regular file are refused
// first, since a FIFO would keep the open waiting for a writer.
std::FILE* openDatabaseFile(const std::string& path) {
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
  return stream;
}

}  // namespace

PhotoCatalogue PhotoCatalogue::open(const std::string& path, bool noPhotosIsAnError) {
  return open(openDatabaseFile(path), path, noPhotosIsAnError);
}

PhotoCatalogue PhotoCatalogue::openListing(const std::string& path) {
  return read(openDatabaseFile(path), path, false, Reading::kListing);
}

PhotoCatalogue PhotoCatalogue::openNumbers(const std::string& path) {
  return read(openDatabaseFile(path), path, false, Reading::kNumbers);
}

bool PhotoCatalogue::isDatabaseFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(pathFromUtf8(path), error)) {
    return false;
  }
  std::FILE* stream = openFile(pathFromUtf8(path), "rb");
  if (stream == nullptr) {
    return false;
  }
  std::uint64_t fileSize = 0;
  std::uint8_t header[kDbHeaderSize];
  std::vector<std::uint8_t> table;
  bool read = streamFileSize(stream, &fileSize) && fileSize > 0 && fileSize <= UINT32_MAX &&
              std::fread(header, 1, sizeof header, stream) == sizeof header;
  const std::uint32_t count = read ? readBigEndian(header + 76, 2) : 0;
  if (read) {
    table.resize(static_cast<std::size_t>(count) * kDbTableEntrySize);
    read = std::fread(table.data(), 1, table.size(), stream) == table.size();
  }
  std::fclose(stream);
  if (!read) {
    return false;
  }
  if (count == 0) {
    // The container reads no resources from it: only an empty resource database is one.
    const std::uint32_t attributes = readBigEndian(header + 32, 2);
    return (attributes & kDbAttributeResource) != 0 &&
           (fileSize == kDbHeaderSize || fileSize == kDbHeaderSize + kDbGapSize);
  }
  // As the container reads it: from the table's end, each resource running to the next one's
  // offset, none longer than a resource can be.
  auto limit = static_cast<std::uint32_t>(fileSize);
  for (std::uint32_t i = count; i-- > 0;) {
    const std::uint32_t offset = readBigEndian(table.data() + i * kDbTableEntrySize + 6, 4);
    if (limit - offset > kDbMaxReadResourceSize) {
      return false;
    }
    limit = offset;
  }
  return true;
}

PhotoCatalogue PhotoCatalogue::open(std::FILE* stream, const std::string& path,
                                    bool noPhotosIsAnError) {
  return read(stream, path, noPhotosIsAnError, Reading::kRecords);
}

PhotoCatalogue PhotoCatalogue::read(std::FILE* stream, const std::string& path,
                                    bool noPhotosIsAnError, Reading reading) {
  const bool listing = reading != Reading::kRecords;
  PhotoCatalogue catalogue;
  catalogue.listing_ = listing;
  catalogue.db_.reset(dbCreate(), DbDeleter{});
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
  // Closed once the last record needed is read.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      stream, [](std::FILE* f) { return f != nullptr ? std::fclose(f) : 0; });
  if (stream != nullptr) {
    count = static_cast<std::uint32_t>(dbReadTable(db, stream));
    if (count != 0 && !listing && !readRecordBytes(db, stream, catalogue.recordBytes_)) {
      count = 0;
    }
    // The container answers 0 for a file it cannot read as for one that is no database; only
    // the stream knows which.
    const int readError = std::ferror(stream) != 0 ? errno : 0;
    sized = streamFileSize(stream, &fileSize);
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

  // A listing holds no record's bytes: the few it needs are read one record at a time.
  std::vector<std::uint8_t> buffer;
  const auto bytes = [&](const ResourceEntry* entry) -> const std::uint8_t* {
    if (!listing) {
      return entry->data;
    }
    buffer.resize(entry->length);
    if (std::fseek(stream, static_cast<long>(entry->dataOffset), SEEK_SET) != 0 ||
        std::fread(buffer.data(), 1, buffer.size(), stream) != buffer.size()) {
      throw OpenError(OpenError::Kind::kUnreadable,
                      path + ": cannot read: " + std::strerror(errno != 0 ? errno : EIO));
    }
    return buffer.data();
  };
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
    if (reading != Reading::kNumbers) {
      photo.pictureFault = pictureFault(claimed.picture, bytes);
    }
    catalogue.photos_.push_back(photo);
    catalogue.pictureRecords_.push_back(claimed.picture);
    catalogue.thumbnailRecords_.push_back(claimed.thumbnail);
  }
  for (ResourceEntry* e = dbFirstEntry(db); e != nullptr; e = entryNext(e)) {
    if (!claims.taken(e)) {
      catalogue.others_.push_back({e->type, e->id, e->length});
    }
  }
  if (!listing) {
    auto stored = std::make_shared<StoredDatabase>();
    stored->header = header;
    for (ResourceEntry* e = dbFirstEntry(db); e != nullptr; e = entryNext(e)) {
      if (!claims.taken(e)) {
        stored->records.push_back(storedRecord(e));
      }
    }
    catalogue.stored_ = std::move(stored);
  }
  if (noPhotosIsAnError && catalogue.photos_.empty()) {
    throw OpenError(OpenError::Kind::kNoPhotos, path + ": holds no photos");
  }
  return catalogue;
}

std::int32_t PhotoCatalogue::nextNewPhotoId() const {
  std::int32_t largest = kFirstPhotoId - 1;
  for (const CataloguedPhoto& photo : photos_) {
    largest = std::max(largest, photo.photoId);
  }
  return largest + 1;
}

void PhotoCatalogue::requireRecords() const {
  if (listing_) {
    throw std::logic_error("a listing of a photo database holds no records");
  }
}

ToolkitBitmap PhotoCatalogue::picture(std::size_t index) const {
  requireRecords();
  return pictureOfRecord(entryOf(pictureRecords_.at(index)));
}

std::optional<ToolkitBitmap> PhotoCatalogue::thumbnail(std::size_t index,
                                                       std::string* fault) const {
  requireRecords();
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
  return makePhotoList(false);
}

PhotoList PhotoCatalogue::photoListReadWhenNeeded() const {
  return makePhotoList(true);
}

PhotoList PhotoCatalogue::makePhotoList(bool pictureWhenNeeded) const {
  requireRecords();
  PhotoList list;
  // Built from the back, so that each photo goes in front of the first instead of walking the
  // list to its end.
  for (std::size_t i = photos_.size(); i-- > 0;) {
    auto photo = std::make_unique<PhotoEntry>();
    if (pictureWhenNeeded) {
      // The record lives as long as any photo that may still read it.
      photo->storedPicture = [db = db_, bytes = recordBytes_,
                              record = entryOf(pictureRecords_[i])] {
        return pictureOfRecord(record);
      };
      if (!photos_[i].damaged()) {
        photo->storedPictureRecord = entryOf(pictureRecords_[i])->data;
      }
    } else {
      photo->image = std::make_unique<ToolkitBitmap>(picture(i));
    }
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
    list.prepend(std::move(photo));
  }
  return list;
}

std::shared_ptr<const StoredDatabase> PhotoCatalogue::storedDatabase() const {
  requireRecords();
  return stored_;
}
