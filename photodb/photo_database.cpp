// Saving a photo list as a database: check, convert, build the records, replace the file.
#include "photodb/photo_database.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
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
inline constexpr int kRecordAppendFailedStatus = 199;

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

// The intermediate pictures need the system's temporary folder: when it cannot take them, say
// which folder that is, what is wrong with it and how to choose another, rather than name a file
// the user never chose.
[[noreturn]] void failInTemporaryFolder(const std::filesystem::path& folder) {
  // With no variable set and the system's own folder unusable there is no name to give.
  const std::string named = folder.empty() ? std::string() : " " + utf8FromPath(folder);
  std::error_code error;
  const bool missing = !folder.empty() && std::filesystem::status(folder, error).type() ==
                                              std::filesystem::file_type::not_found;
  if (missing) {
    errno = ENOENT;
    failWithSystemError(Kind::kTemporaryFolder,
                        "The temporary folder%s does not exist; create it, or set %s to another "
                        "folder",
                        named.c_str(), temporaryFolderVariable());
  }
  failWithSystemError(Kind::kTemporaryFolder,
                      "The temporary folder%s is full or not writable; make room there, or set "
                      "%s to another folder",
                      named.c_str(), temporaryFolderVariable());
}

// One picture read back from the intermediate BMP file: a palette index per pixel, top row first.
struct ConvertedPicture {
  BlockPtr<std::uint8_t> pixels;
  std::uint32_t side = 0;
  std::int32_t recordId = 0;
};

// The state of one save. Pictures are kept newest first, the order their records are added in.
struct SaveJob {
  std::vector<ConvertedPicture> pictures;  // oldest first; walked backwards
  std::string outputPath;
  SaveOptions options;
  std::filesystem::path bmpPath;  // the intermediate BMP of the photo being converted
  // What is written back unchanged: damaged photos' records, in list order, then the records of
  // no photo; and the database the list was opened from, null for a new one.
  std::vector<const StoredRecord*> keptRecords;
  const StoredDatabase* database = nullptr;
};

// Reads the 8-bit BMP at job.bmpPath back as palette indices into a new ConvertedPicture.
ConvertedPicture& readConvertedPicture(SaveJob& job) {
  const std::string path = utf8FromPath(job.bmpPath);
  BmpReader reader{};
  if (bmpOpen(&reader, path.c_str()) == 0) {
    if (fileExists(path.c_str()) == 0) {
      failWithSystemError(Kind::kTemporaryFolder, "I cannot open %s for reading", path.c_str());
    }
    failWithSystemError(Kind::kTemporaryFolder,
                        "%s must be a monochrome or 256 indexed color BMP file", path.c_str());
  }
  BmpCloseGuard guard(&reader);
  std::int32_t width = 0;
  std::int32_t height = 0;
  bmpGetSize(&reader, &width, &height);
  // Records are square and of one of the two photo sizes; anything else is not a picture this
  // pipeline made and would not fit its record.
  if (width != height ||
      (width != kPhotoSide && width != static_cast<std::int32_t>(kPhotoThumbnailSide))) {
    errno = 0;
    failWithSystemError(Kind::kTemporaryFolder,
                        "%s must be a monochrome or 256 indexed color BMP file", path.c_str());
  }
  const auto side = static_cast<std::uint32_t>(width);
  BlockPtr<std::uint8_t> pixels(static_cast<std::uint8_t*>(allocBlock(side * side)));
  if (pixels == nullptr) {
    failWithSystemError(Kind::kMemory, "Not enough memory for image in %s", path.c_str());
  }
  // The file holds the bottom row first; the record wants the top row first.
  for (std::uint32_t row = side; row-- > 0;) {
    if (bmpReadRows(&reader, 1, pixels.get() + row * side) != 1) {
      failWithSystemError(Kind::kTemporaryFolder, "I cannot read scan line %u from %s", row,
                          path.c_str());
    }
  }
  job.pictures.push_back(ConvertedPicture{std::move(pixels), side, 0});
  return job.pictures.back();
}

// Quantizes a 32-bit copy of work to the Palm palette and reads it back through the BMP file.
ConvertedPicture& quantizeThroughBmp(SaveJob& job, const ToolkitBitmap& work) {
  ToolkitBitmap quantized;
  quantizeForPhone(work, quantized);
  try {
    writeBmpFile(utf8FromPath(job.bmpPath), quantized);
  } catch (const PLTextException& failure) {
    if (failure.code() != kToolkitErrFile) {
      throw;
    }
    failInTemporaryFolder(job.bmpPath.parent_path());
  }
  return readConvertedPicture(job);
}

// A damaged photo is written as it was stored: its picture is only a stand-in.
bool keepsStoredRecords(const PhotoEntry& photo) {
  return photo.damaged() && photo.stored != nullptr;
}

// Two passes over one photo: its 160 × 160 picture and a 78 × 78 thumbnail dithered at its own
// size.
void convertPhoto(SaveJob& job, const ToolkitBitmap& image, std::int32_t photoId) {
  ToolkitBitmap work;
  copyBitmap(work, image, 32);
  quantizeThroughBmp(job, work).recordId = static_cast<std::int32_t>(pictureRecordId(photoId));

  copyBitmap(work, image, 32);
  resizeBitmap(work, static_cast<int>(kPhotoThumbnailSide), static_cast<int>(kPhotoThumbnailSide));
  quantizeThroughBmp(job, work).recordId = static_cast<std::int32_t>(thumbnailRecordId(photoId));
}

// One Tbmp record for a converted picture, in file byte order.
EntryPtr makePhotoRecord(const SaveJob& job, const ConvertedPicture& picture) {
  const std::uint32_t side = picture.side;
  EntryPtr entry(entryCreate(kPhotoRecordType, static_cast<std::uint16_t>(picture.recordId), 0));
  if (entry == nullptr) {
    failWithSystemError(Kind::kMemory, "Out of memory getting PRC image memory for %s",
                        job.outputPath.c_str());
  }
  BlockPtr<std::uint8_t> packed(packPixels(picture.pixels.get(), side, side));
  if (packed == nullptr) {
    failWithSystemError(Kind::kMemory, "No memory for final image conversion");
  }
  const std::uint32_t length = photoRecordLength(side);
  BlockPtr<std::uint8_t> record(static_cast<std::uint8_t*>(allocZeroed(length, 1)));
  if (record == nullptr) {
    failWithSystemError(Kind::kMemory, "Out of memory getting bitmap resource memory");
  }
  const BitmapHeader header = photoBitmapHeader(static_cast<std::uint16_t>(side));
  std::memcpy(record.get(), &header, sizeof header);
  std::memcpy(record.get() + kBitmapHeaderSize, packed.get(), side * side);
  bitmapHeaderToFileOrder(record.get());
  if (entryAppendData(entry.get(), record.get(), length) == 0) {
    throw SaveError(kRecordAppendFailedStatus, "Out of memory appending to image", Kind::kMemory);
  }
  return entry;
}

// Adds the records newest first; a record whose type and id are already there replaces it, so of
// two photos with one number the one nearer the front of the list wins.
void addPhotoRecords(const SaveJob& job, ResourceDb* db) {
  for (auto picture = job.pictures.rbegin(); picture != job.pictures.rend(); ++picture) {
    dbRemoveEntry(db,
                  dbFindEntry(db, kPhotoRecordType, static_cast<std::uint32_t>(picture->recordId)));
    EntryPtr entry = makePhotoRecord(job, *picture);
    dbAddEntry(db, entry.release());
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
ResourceDbPtr buildPhotoDatabase(const SaveJob& job) {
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
void writePhotoDatabaseFile(const SaveJob& job) {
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
    if (photo.image == nullptr || photo.image->width() != kPhotoSide ||
        photo.image->height() != kPhotoSide) {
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
  std::error_code error;
  const std::filesystem::path tempDirectory = std::filesystem::temp_directory_path(error);
  if (error) {
    // The variable names something that is not a folder.
    const char* named = std::getenv(temporaryFolderVariable());
    errno = error.value();
    failInTemporaryFolder(named != nullptr ? named : "");
  }
  {
    // The intermediate BMP is created exclusively so no file of anyone else is overwritten; the
    // toolkit then rewrites it by name for each pass. It is removed when the conversion ends,
    // whether it succeeded or not.
    ExclusiveFile bmp;
    if (!bmp.create(tempDirectory, "quendrel-", ".bmp")) {
      failInTemporaryFolder(tempDirectory);
    }
    bmp.close();
    job.bmpPath = bmp.path();
    for (const PhotoEntry& photo : list) {
      if (!keepsStoredRecords(photo)) {
        convertPhoto(job, *photo.image, photo.photoId);
      }
    }
  }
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
