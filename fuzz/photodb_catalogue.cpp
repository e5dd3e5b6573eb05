// Whole database files through the photo catalogue: every picture and thumbnail is read, and a
// database that opens is saved with its kept records and opened again. The round trip must keep
// every record a save does not rebuild (all but the thumbnails of sound photos) byte for byte.
// The save's files live in one private folder, emptied after every input and removed at exit.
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

const fs::path& workFolder() {
  static const fs::path folder = [] {
    std::string name = (fs::temp_directory_path() / "fuzz_catalogue_XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) {
      std::abort();
    }
    // The save's intermediate pictures go to the system's temporary folder: into ours too.
    setenv("TMPDIR", name.c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(workFolder(), ignored);
    });
    return fs::path(name);
  }();
  return folder;
}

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
  const fs::path out = workFolder() / "out.pdb";
  try {
    savePhotoDatabase(list, out.string(), catalogue.storedDatabase().get());
  } catch (const SaveError&) {
    return;  // a list no database can hold (shared numbers) is refused, and that is all
  }
  // Rebuilt: the thumbnails of sound photos. Every other record must be there as often as before.
  std::set<std::uint16_t> rebuilt;
  for (const CataloguedPhoto& photo : catalogue.photos()) {
    if (!photo.damaged()) {
      rebuilt.insert(static_cast<std::uint16_t>(thumbnailRecordId(photo.photoId)));
    }
  }
  const std::vector<std::uint8_t> saved = fileBytes(out);
  const std::multiset<Record> before = recordsOf(data, size);
  const std::multiset<Record> after = recordsOf(saved.data(), saved.size());
  for (const Record& record : before) {
    if (rebuilt.count(std::get<1>(record)) == 0 && after.count(record) < before.count(record)) {
      std::abort();
    }
  }
  PhotoCatalogue::open(out.string(), false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  workFolder();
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
  for (const auto& left : fs::directory_iterator(workFolder())) {
    fs::remove_all(left.path());
  }
  return 0;
}
