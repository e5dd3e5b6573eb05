// Saving a photo list as a photo database file and opening one again.
//
// Saving turns every photo into a 160 × 160 picture and a 78 × 78 thumbnail in the Palm OS
// system palette (quantized by the toolkit, written as an 8-bit BMP file and read back as palette
// indices) and writes them as Tbmp records of a new resource database: type "imdb", creator
// "Vkrm", name "kesvarinoplet", version 1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "photodb/file_replace.h"
#include "photodb/photo_list.h"
#include "photodb/stored_records.h"

inline constexpr char kPhotoDbName[] = "kesvarinoplet";
inline constexpr std::uint16_t kPhotoDbVersion = 1;
// The largest photo number a database can hold: the thumbnail of photo n has id n and its picture
// id n + 2000, so a number above 4000 would give a thumbnail the id of another photo's picture.
inline constexpr std::int32_t kMaxPhotoId = 4000;
inline constexpr std::int32_t kMinPhotoId = 1;

// A save that could not be completed. message is the whole report ("I cannot write /x/y.pdb");
// status is the system error number at the time of the failure (100 when there was none); kind
// tells a front end what sort of failure it was.
class SaveError : public std::runtime_error {
 public:
  enum class Kind {
    kOutput,           // the database file cannot be created or written
    kOutputDamaged,    // written in place, and its old contents could not all be put back
    kTemporaryFolder,  // the system's temporary folder is full or not writable
    kPhotoNumbers,     // a photo number is outside kMinPhotoId .. kMaxPhotoId (too many photos)
    kSharedNumbers,    // photos share a number or a record id: one would overwrite another
    kUnfinished,       // a picture is not a finished 160 x 160 square
    kMemory,           // memory ran out
    kBusy,             // another program held the lock on the file for the whole wait
    kChanged,          // the file is no longer the one that was read
  };

  SaveError(int status, const std::string& message, Kind kind = Kind::kOutput)
      : std::runtime_error(message), status_(status), kind_(kind) {}
  int status() const { return status_; }
  Kind kind() const { return kind_; }

 private:
  int status_;
  Kind kind_;
};

// How a save meets other programs that change the same file.
struct SaveOptions {
  // The lock a caller that read the file holds until the save has replaced it; without one the
  // save takes a lock for the time of the replace.
  const ReplaceLock* lock = nullptr;
  // The file as it was read (readFileFacts before reading it): the save replaces it only while it
  // is still that file, unchanged, and otherwise fails with kChanged.
  std::optional<FileFacts> expected;
  // How long the save waits for another program's lock before it fails with kBusy.
  std::chrono::milliseconds lockWait = kReplaceLockWait;
  // The file calls; the platform's when null (a test hands in calls that fail).
  FileCalls* fileCalls = nullptr;
};

// For a command that reads the database at path and then saves it: takes lock on replacing it and
// records in options the lock and the file as it is now. Call it before reading the file. Throws
// SaveError kBusy when another program holds the lock for the whole wait; a lock that cannot be
// taken for another reason is left to the save, which then reports why.
void lockDatabaseForUpdate(const std::string& path, ReplaceLock& lock, SaveOptions& options,
                           std::chrono::milliseconds wait = kReplaceLockWait);

// Writes every photo of list to a new database file at path, replacing any file there only when
// the new one is complete. When path is a symbolic link, the file it finally names is replaced
// and the link stays. The data goes to a temporary file in that file's folder, which takes the
// replaced file's permission bits (and owner where allowed) and is renamed over it at the end; a
// file with several hard links is instead overwritten in place from the finished temporary copy,
// so that every name sees the new photos. The new file is on the disk before it takes the old
// one's place. Every picture must be 160 x 160, every photo number within kMinPhotoId ..
// kMaxPhotoId and no number used twice. An empty list writes nothing. The list is not changed.
// A damaged photo (PhotoEntry::damaged, with its stored records) is written as its stored
// records, byte for byte; every other photo is converted from its picture. Without database the
// file is a new photo database. With the database an opened file was (PhotoCatalogue::
// storedDatabase), its records that belong to no photo follow the photos' records unchanged, and
// its header is kept: name, attributes (with the resource bit), version, creation and backup
// dates, type, creator and unique id seed; the modification date becomes now and the
// modification number goes up by one. App and sort info offsets become 0, since their blocks are
// not read. options hold the lock, the facts of the file as it was read and the file calls.
// Throws SaveError when the file cannot be made (path then holds what it held before and no
// temporary file is left behind, unless the message says the file may be damaged) and
// PLTextException when the toolkit fails on a picture.
void savePhotoDatabase(const PhotoList& list, const std::string& path,
                       const StoredDatabase* database = nullptr, const SaveOptions& options = {});
