// Saving a photo list as a database: check, convert, build the records, replace the file.
#include "photodb/photo_database.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <exception>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "photodb/bmp_reader.h"
#include "photodb/file_replace.h"
#include "photodb/palm_palette.h"
#include "photodb/photo_record.h"
#include "photodb/resource_db.h"
#include "support/fatal.h"
#include "support/memory.h"
#include "support/native_file.h"

namespace {

inline constexpr std::uint32_t kPhotoDbType = fourCharCode("imdb");
inline constexpr std::uint32_t kPhotoDbCreator = fourCharCode("Vkrm");
// The system palette defines colours 0 to 230; the entries above repeat black.
inline constexpr std::uint8_t kLastPhoneColour = 230;

using Kind = SaveError::Kind;

// Raises a SaveError of kind with the system error number of the moment (100 when there is none)
// and a printf-formatted report.
[[noreturn]] QUENDREL_PRINTF_FORMAT(2, 3) void failWithSystemError(Kind kind, const char* format,
                                                                   ...) {
  const int status = systemErrorStatus();
  va_list args;
  va_start(args, format);
  char buffer[1024];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  throw SaveError(status, buffer, kind);
}

// The records of one photo, made on whichever thread converted it.
struct ConvertedPhoto {
  EntryPtr picture;
  EntryPtr thumbnail;
};

// The state of one save.
struct SaveJob {
  std::string outputPath;
  SaveOptions options;
  // The converted photos in list order; a damaged photo's slot stays empty.
  std::vector<ConvertedPhoto> photos;
  // What is written back unchanged: damaged photos' records, in list order, then the records of
  // no photo; and the database the list was opened from, null for a new one.
  std::vector<const StoredRecord*> keptRecords;
  const StoredDatabase* database = nullptr;
};

[[noreturn]] void failToReadBack(std::int32_t photoId) {
  errno = 0;
  failWithSystemError(Kind::kUnfinished, "The converted picture of photo %d cannot be read back",
                      static_cast<int>(photoId));
}

// Palette indices of bmp, an 8-bit BMP file in memory of one of the two photo sizes, top row
// first.
std::vector<std::uint8_t> readConvertedIndices(const std::vector<std::uint8_t>& bmp,
                                               std::int32_t photoId) {
  BmpReader reader{};
  if (bmpOpenBytes(&reader, bmp.data(), bmp.size()) == 0) {
    failToReadBack(photoId);
  }
  BmpCloseGuard guard(&reader);
  std::int32_t width = 0;
  std::int32_t height = 0;
  bmpGetSize(&reader, &width, &height);
  // Records are square and of one of the two photo sizes; anything else is not a picture this
  // pipeline made and would not fit its record.
  if (width != height ||
      (width != kPhotoSide && width != static_cast<std::int32_t>(kPhotoThumbnailSide))) {
    failToReadBack(photoId);
  }
  const auto side = static_cast<std::uint32_t>(width);
  std::vector<std::uint8_t> pixels(std::size_t{side} * side);
  // The file holds the bottom row first; the record wants the top row first.
  for (std::uint32_t row = side; row-- > 0;) {
    if (bmpReadRows(&reader, 1, pixels.data() + std::size_t{row} * side) != 1) {
      failToReadBack(photoId);
    }
  }
  return pixels;
}

// Quantizes a 32-bit picture to the Palm palette and takes its indices from the 8-bit BMP file
// of the result, made in memory: the file's layout is what decides the records' bytes.
std::vector<std::uint8_t> quantizedIndices(const ToolkitBitmap& work, std::int32_t photoId) {
  ToolkitBitmap quantized;
  quantizeForPhone(work, quantized);
  return readConvertedIndices(encodeBmp(quantized), photoId);
}

// One Tbmp record of a square picture of side × side palette indices, in file byte order, laid
// out in the entry's own storage: the header, then the pixels, which at 8 bits a pixel are stored
// unchanged. outputPath names the database in the report of a failure.
EntryPtr makePhotoRecord(const std::uint8_t* pixels, std::uint32_t side, std::uint32_t recordId,
                         const std::string& outputPath) {
  const std::uint32_t length = photoRecordLength(side);
  EntryPtr entry(entryCreate(kPhotoRecordType, static_cast<std::uint16_t>(recordId), length));
  if (entry == nullptr) {
    failWithSystemError(Kind::kMemory, "Out of memory getting PRC image memory for %s",
                        outputPath.c_str());
  }
  const BitmapHeader header = photoBitmapHeader(static_cast<std::uint16_t>(side));
  std::memcpy(entry->data, &header, sizeof header);
  bitmapHeaderToFileOrder(entry->data);
  std::memcpy(entry->data + kBitmapHeaderSize, pixels, std::size_t{side} * side);
  entry->length = length;
  return entry;
}

// The indices of a picture that already is in the phone's palette, as a record stores them:
// 8 bits a pixel, the Palm palette, only colours it defines. Quantizing such a picture again
// matches every pixel with its own colour and diffuses no error, so the indices stay as they are
// (photo_database_test shows it over stored photos); empty for any other picture.
std::vector<std::uint8_t> indicesInPhonePalette(const ToolkitBitmap& image) {
  if (image.bitsPerPixel() != 8) {
    return {};
  }
  const std::span<const PaletteEntry, 256> palm = palmPalette();
  if (!std::equal(palm.begin(), palm.end(), image.palette().begin(), image.palette().end(),
                  [](const PaletteEntry& a, const PaletteEntry& b) {
                    return a.blue == b.blue && a.green == b.green && a.red == b.red;
                  })) {
    return {};
  }
  const auto side = static_cast<std::size_t>(image.width());
  std::vector<std::uint8_t> pixels(side * side);
  for (std::size_t y = 0; y < side; ++y) {
    const std::uint8_t* row = image.row(static_cast<int>(y));
    if (std::any_of(row, row + side, [](std::uint8_t p) { return p > kLastPhoneColour; })) {
      return {};
    }
    std::memcpy(pixels.data() + y * side, row, side);
  }
  return pixels;
}

// The stored picture record of photo, borrowed for the save, when the photo's picture is still
// only stored and sound: then converting the picture would give the record's bytes back
// (indicesInPhonePalette), so they are written as they are, straight from the opened file's
// memory. Null when the picture must be converted.
EntryPtr keptPictureRecord(const PhotoEntry& photo, const std::string& outputPath) {
  if (photo.image != nullptr || photo.storedPictureRecord == nullptr) {
    return nullptr;
  }
  EntryPtr entry(entryCreateBorrowing(kPhotoRecordType,
                                      static_cast<std::uint16_t>(pictureRecordId(photo.photoId)),
                                      photo.storedPictureRecord, kPhotoPictureRecordLength));
  if (entry == nullptr) {
    failWithSystemError(Kind::kMemory, "Out of memory getting PRC image memory for %s",
                        outputPath.c_str());
  }
  return entry;
}

// Two passes over one photo: its 160 × 160 picture and a 78 × 78 thumbnail dithered at its own
// size. A picture already in the phone's palette is stored as it is.
ConvertedPhoto convertPhoto(const PhotoEntry& photo, const std::string& outputPath) {
  ConvertedPhoto converted;
  const std::int32_t photoId = photo.photoId;
  // A picture not read yet is read for the conversion only: the list stays as it is.
  ToolkitBitmap read;
  const ToolkitBitmap& image = photo.picture(read);
  ToolkitBitmap work;
  copyBitmap(work, image, 32);
  converted.picture = keptPictureRecord(photo, outputPath);
  if (converted.picture == nullptr) {
    std::vector<std::uint8_t> picture = indicesInPhonePalette(image);
    if (picture.empty()) {
      picture = quantizedIndices(work, photoId);
    }
    converted.picture =
        makePhotoRecord(picture.data(), kPhotoSide, pictureRecordId(photoId), outputPath);
  }

  // The photo is small; one thread each keeps every core on a photo of its own.
  resizeBitmap(work, static_cast<int>(kPhotoThumbnailSide), static_cast<int>(kPhotoThumbnailSide),
               1);
  const std::vector<std::uint8_t> thumbnail = quantizedIndices(work, photoId);
  converted.thumbnail = makePhotoRecord(thumbnail.data(), kPhotoThumbnailSide,
                                        thumbnailRecordId(photoId), outputPath);
  return converted;
}

// A damaged photo is written as it was stored: its picture is only a stand-in.
bool keepsStoredRecords(const PhotoEntry& photo) {
  return photo.damaged() && photo.stored != nullptr;
}

// Converts every photo of list that is not kept as stored, on every core, into job.photos in
// list order. When photos fail, the first of them in the list decides the error, as in a
// conversion one photo after another.
void convertPhotos(const PhotoList& list, SaveJob& job) {
  std::vector<const PhotoEntry*> photos;
  for (const PhotoEntry& photo : list) {
    photos.push_back(&photo);
  }
  job.photos.resize(photos.size());
  std::vector<std::exception_ptr> failures(photos.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto work = [&] {
    // Photos are taken in list order, so every photo before a failed one has been taken and
    // finishes; none after it is started.
    for (std::size_t i = next++; i < photos.size() && !failed; i = next++) {
      if (keepsStoredRecords(*photos[i])) {
        continue;
      }
      try {
        job.photos[i] = convertPhoto(*photos[i], job.outputPath);
      } catch (...) {
        failures[i] = std::current_exception();
        failed = true;
      }
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min<std::size_t>(cores, photos.size()) - 1;
  std::vector<std::thread> threads;
  try {
    for (std::size_t i = 0; i < helpers; ++i) {
      threads.emplace_back(work);
    }
  } catch (const std::system_error&) {
    // Fewer threads only make the save slower.
  }
  work();
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) {
      std::rethrow_exception(failure);
    }
  }
}

// Adds the photos' records newest first (thumbnail, then picture); a record whose type and id
// are already there replaces it, so of two photos with one number the one nearer the front of the
// list wins. The records added so far are found through an index, not by walking the list.
void addPhotoRecords(SaveJob& job, ResourceDb* db) {
  std::unordered_map<std::uint32_t, ResourceEntry*> added;  // by id; every one is a Tbmp
  const auto add = [&](EntryPtr& entry) {
    if (entry == nullptr) {
      return;
    }
    const auto known = added.find(entry->id);
    if (known != added.end()) {
      dbRemoveEntry(db, known->second);
    }
    added[entry->id] = entry.get();
    dbAddEntry(db, entry.release());
  };
  for (auto photo = job.photos.rbegin(); photo != job.photos.rend(); ++photo) {
    add(photo->thumbnail);
    add(photo->picture);
  }
}

// Puts the kept records behind the photos' records, unchanged and in their order.
void addKeptRecords(const SaveJob& job, ResourceDb* db) {
  // Each record goes behind the one before, which the database already owns: walking to the end
  // once keeps thousands of records cheap.
  ResourceEntry* last = nullptr;
  for (const StoredRecord* record : job.keptRecords) {
    const auto size = static_cast<std::uint32_t>(record->data.size());
    EntryPtr entry(entryCreate(record->type, record->id, size));
    if (entry == nullptr || entryAppendData(entry.get(), record->data.data(), size) == 0) {
      failWithSystemError(Kind::kMemory, "Out of memory getting PRC image memory for %s",
                          job.outputPath.c_str());
    }
    ResourceEntry* added = entry.release();
    if (last == nullptr) {
      dbAppendEntry(db, added);
    } else {
      last->next = added;
    }
    last = added;
  }
}

// The header of the database the photos were opened from, as the save keeps it.
void keepHeader(const ResourceDbHeader& stored, ResourceDbHeader& header) {
  const std::uint32_t now = header.modificationDate;
  header = stored;
  // The file is written in the resource layout whatever the old bits said.
  header.attributes = static_cast<std::uint16_t>(header.attributes | kDbAttributeResource);
  header.modificationDate = now;
  header.modificationNumber = stored.modificationNumber + 1;
  // Their blocks are not read, so their old offsets would point into other bytes.
  header.appInfoId = 0;
  header.sortInfoId = 0;
  header.numRecords = 0;
}

// The database to write: a new photo database's header, or the kept one; then the photos' records
// and the kept records.
ResourceDbPtr buildPhotoDatabase(SaveJob& job) {
  ResourceDbPtr db(dbCreate());
  if (db == nullptr) {
    failWithSystemError(Kind::kMemory, "Out of memory getting PRC struct for %s",
                        job.outputPath.c_str());
  }
  char name[32];
  copyBounded(name, sizeof name, kPhotoDbName);
  name[sizeof name - 1] = '\0';
  dbSetName(db.get(), name);
  dbSetVersion(db.get(), kPhotoDbVersion);
  dbSetType(db.get(), kPhotoDbType);
  dbSetCreator(db.get(), kPhotoDbCreator);
  if (job.database != nullptr) {
    keepHeader(job.database->header, db->header);
  }
  addPhotoRecords(job, db.get());
  addKeptRecords(job, db.get());
  return db;
}

// Puts the database in the place of the file the job names, through the one way of replacing a
// file (file_replace.h), and turns a failure into the report for it.
void replaceDatabaseFile(const SaveJob& job, ResourceDb* db) {
  ReplaceRequest request;
  request.path = job.outputPath;
  request.write = [db](std::FILE* stream) { return dbWrite(db, stream) != 0; };
  request.lock = job.options.lock;
  request.expected = job.options.expected;
  request.lockWait = job.options.lockWait;
  request.calls = job.options.fileCalls;
  const ReplaceResult result = replaceFileContents(request);
  errno = result.error;
  const char* path = job.outputPath.c_str();
  switch (result.failure) {
    case ReplaceFailure::kNone:
      return;
    case ReplaceFailure::kOpen:
      failWithSystemError(Kind::kOutput, "I cannot open %s for writing", path);
    case ReplaceFailure::kBusy:
      failWithSystemError(Kind::kBusy, "%s is being changed by another program", path);
    case ReplaceFailure::kChanged:
      failWithSystemError(Kind::kChanged,
                          "%s was changed by another program since it was read; nothing was saved",
                          path);
    case ReplaceFailure::kWrite:
      failWithSystemError(Kind::kOutput, "I cannot write %s", path);
    case ReplaceFailure::kClose:
      failWithSystemError(Kind::kOutput, "I cannot close %s", path);
    case ReplaceFailure::kDamaged:
      failWithSystemError(Kind::kOutputDamaged,
                          "I cannot write %s, and its old contents could not all be put back: it "
                          "may be damaged",
                          path);
  }
}

// Builds the database of the converted pictures and puts it in the place of the file the path
// names, so the file is never half-written.
void writePhotoDatabaseFile(SaveJob& job) {
  ResourceDbPtr db = buildPhotoDatabase(job);

  replaceDatabaseFile(job, db.get());
}

// The numbers that more than one photo of list has, in ascending order, as "2001, 2005".
std::string sharedNumbers(const PhotoList& list) {
  std::map<std::int32_t, int> uses;
  for (const PhotoEntry& photo : list) {
    ++uses[photo.photoId];
  }
  std::string numbers;
  for (const auto& [photoId, count] : uses) {
    if (count > 1) {
      numbers += (numbers.empty() ? "" : ", ") + std::to_string(photoId);
    }
  }
  return numbers;
}

// Refuses, before any work, a list that would not make a sound database: a picture that is not
// finished to 160 × 160, a photo number outside the range, two photos with one number (only one
// of them would be kept), or a thumbnail that would take the id of another photo's picture.
void checkSavable(const PhotoList& list) {
  errno = 0;
  std::set<std::int32_t> pictureIds;
  for (const PhotoEntry& photo : list) {
    if (photo.photoId < kMinPhotoId || photo.photoId > kMaxPhotoId) {
      failWithSystemError(Kind::kPhotoNumbers,
                          "Photo number %d is outside %d to %d and cannot be stored",
                          static_cast<int>(photo.photoId), static_cast<int>(kMinPhotoId),
                          static_cast<int>(kMaxPhotoId));
    }
    // A picture still in its record reads as 160 x 160.
    const bool finished = photo.image != nullptr ? photo.image->width() == kPhotoSide &&
                                                       photo.image->height() == kPhotoSide
                                                 : static_cast<bool>(photo.storedPicture);
    if (!finished) {
      failWithSystemError(Kind::kUnfinished, "Photo %d is not a finished %d x %d picture",
                          static_cast<int>(photo.photoId), kPhotoSide, kPhotoSide);
    }
    pictureIds.insert(static_cast<std::int32_t>(pictureRecordId(photo.photoId)));
  }
  const std::string shared = sharedNumbers(list);
  if (!shared.empty()) {
    const bool several = shared.find(',') != std::string::npos;
    failWithSystemError(Kind::kSharedNumbers,
                        "More than one photo has the %s %s; a database keeps one photo per "
                        "number, so nothing was saved",
                        several ? "numbers" : "number", shared.c_str());
  }
  for (const PhotoEntry& photo : list) {
    if (pictureIds.count(photo.photoId) != 0) {
      failWithSystemError(Kind::kSharedNumbers, "Photos %d and %d would share the record id %d",
                          static_cast<int>(photo.photoId),
                          static_cast<int>(photo.photoId - kPictureIdOffset),
                          static_cast<int>(photo.photoId));
    }
  }
}

}  // namespace

void savePhotoDatabase(const PhotoList& list, const std::string& path,
                       const StoredDatabase* database, const SaveOptions& options) {
  if (list.empty()) {
    return;
  }
  checkSavable(list);
  SaveJob job;
  job.outputPath = path;
  job.database = database;
  for (const PhotoEntry& photo : list) {
    if (keepsStoredRecords(photo)) {
      for (const StoredRecord& record : photo.stored->records) {
        job.keptRecords.push_back(&record);
      }
    }
  }
  if (database != nullptr) {
    for (const StoredRecord& record : database->records) {
      job.keptRecords.push_back(&record);
    }
  }
  job.options = options;
  convertPhotos(list, job);
  writePhotoDatabaseFile(job);
}

void lockDatabaseForUpdate(const std::string& path, ReplaceLock& lock, SaveOptions& options,
                           std::chrono::milliseconds wait) {
  if (!lock.acquire(path, wait) && errno == EWOULDBLOCK) {
    failWithSystemError(Kind::kBusy, "%s is being changed by another program", path.c_str());
  }
  options.lock = lock.held() ? &lock : nullptr;
  FileFacts facts;
  if (readFileFacts(path, &facts)) {
    options.expected = facts;
  }
}
