// Whole database files through the photo catalogue: every picture and thumbnail is read, and a
// database that opens is saved with its kept records and opened again. The round trip must keep
// every record a save does not rebuild (all but the thumbnails of sound photos) byte for byte.
// The save's files live in a private folder that goes when the input is done.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "photodb/photo_catalogue.h"
#include "photodb/photo_database.h"
#include "photodb/photo_record.h"

namespace fs = std::filesystem;

namespace {

// Saving converts two pictures per photo: more photos than this only slow the search down.
constexpr std::size_t kMaxPhotosSaved = 16;

// A private folder for one input's save, removed with everything in it when the input is done
// (libFuzzer ends without running exit handlers, so nothing may outlive an input).
class WorkFolder {
 public:
  WorkFolder() {
    std::string name = (fs::temp_directory_path() / "fuzz_catalogue_XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) {
      std::abort();
    }
    path_ = name;
    // The save's intermediate pictures go to the system's temporary folder: into ours too.
    const char* old = std::getenv("TMPDIR");
    oldTmpdir_ = old != nullptr ? old : "";
    setenv("TMPDIR", name.c_str(), 1);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  ~WorkFolder() {
    if (oldTmpdir_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", oldTmpdir_.c_str(), 1);
    }
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  std::string oldTmpdir_;
};

std::FILE* streamOf(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::tmpfile();  // has no name, so nothing is left behind
  if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size) ||
      std::fflush(file) != 0) {
    std::abort();
  }
  return file;
}

using Record = std::tuple<std::uint32_t, std::uint16_t, std::vector<std::uint8_t>>;

// Every non-empty record of a database file (empty ones are not written by any save).
std::multiset<Record> recordsOf(const std::uint8_t* data, std::size_t size) {
  ResourceDbPtr db(dbCreate());
  std::FILE* file = streamOf(data, size);
  dbRead(db.get(), file);
  std::fclose(file);
  std::multiset<Record> records;
  for (ResourceEntry* e = dbFirstEntry(db.get()); e != nullptr; e = entryNext(e)) {
    if (e->length != 0) {
      records.emplace(e->type, e->id, std::vector<std::uint8_t>(e->data, e->data + e->length));
    }
  }
  return records;
}

std::vector<std::uint8_t> fileBytes(const fs::path& path) {
  std::vector<std::uint8_t> bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    int c = 0;
    while ((c = std::fgetc(file)) != EOF) {
      bytes.push_back(static_cast<std::uint8_t>(c));
    }
    std::fclose(file);
  }
  return bytes;
}

void checkRoundTrip(const PhotoCatalogue& catalogue, const std::uint8_t* data, std::size_t size) {
  const PhotoList list = catalogue.photoList();
  const WorkFolder folder;
  const fs::path out = folder.path() / "out.pdb";
  try {
    savePhotoDatabase(list, out.string(), catalogue.storedDatabase().get());
  } catch (const SaveError&) {
    return;  // a list no database can hold (shared numbers) is refused, and that is all
  }
  // Rebuilt: the thumbnails of sound photos. A sound photo's picture, found at its id whatever
  // the record's type, is written back as a Tbmp record of the same bytes. Every other record must
  // be there as often as before.
  std::set<std::uint16_t> rebuilt;
  std::set<std::uint16_t> retyped;
  for (const CataloguedPhoto& photo : catalogue.photos()) {
    if (!photo.damaged()) {
      rebuilt.insert(static_cast<std::uint16_t>(thumbnailRecordId(photo.photoId)));
      retyped.insert(static_cast<std::uint16_t>(pictureRecordId(photo.photoId)));
    }
  }
  const std::vector<std::uint8_t> saved = fileBytes(out);
  std::multiset<Record> expected;
  for (Record record : recordsOf(data, size)) {
    if (rebuilt.count(std::get<1>(record)) == 0) {
      if (retyped.count(std::get<1>(record)) != 0) {
        std::get<0>(record) = kPhotoRecordType;
      }
      expected.insert(std::move(record));
    }
  }
  const std::multiset<Record> after = recordsOf(saved.data(), saved.size());
  for (const Record& record : expected) {
    if (after.count(record) < expected.count(record)) {
      std::abort();
    }
  }
  PhotoCatalogue::open(out.string(), false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const PhotoCatalogue catalogue = PhotoCatalogue::open(streamOf(data, size), "fuzz", false);
    for (std::size_t i = 0; i < catalogue.photos().size(); ++i) {
      catalogue.picture(i);
      std::string fault;
      catalogue.thumbnail(i, &fault);
    }
    if (!catalogue.photos().empty() && catalogue.photos().size() <= kMaxPhotosSaved) {
      checkRoundTrip(catalogue, data, size);
    }
  } catch (const OpenError&) {
  }
  return 0;
}
