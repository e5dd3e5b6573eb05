// Opening a database as photos: which records make a photo, which photos are damaged and why,
// what is refused as no database, and a save that writes back every record it does not rebuild.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "photodb/photo_catalogue.h"
#include "photodb/photo_database.h"
#include "photodb/photo_record.h"
#include "tests/common/file_bytes.h"
#include "tests/common/platform.h"
#include "tests/common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::string;
using test_files::be16;
using test_files::be32;
using test_files::readFile;

constexpr std::uint32_t kTbmp = 0x54626D70;

struct Resource {
  std::uint32_t type;
  unsigned id;
  Bytes data;
};

// A database file: a header named "test" with the resource attribute, creation date 1000,
// modification number 7, type "imdb", creator "Vkrm"; then the resources in this order.
Bytes databaseFile(const std::vector<Resource>& resources) {
  std::vector<std::uint8_t> header =
      test_files::headerBytes("test", static_cast<std::uint16_t>(resources.size()));
  Bytes file(header.begin(), header.end());
  file.replace(36, 4, Bytes("\0\0\x03\xE8", 4));  // creation date 1000
  file.replace(48, 4, Bytes("\0\0\0\x07", 4));    // modification number 7
  file.replace(60, 8, "imdbVkrm");
  auto offset = static_cast<std::uint32_t>(80 + 10 * resources.size());
  for (const Resource& r : resources) {
    test_files::appendTableEntry(file, r.type, static_cast<std::uint16_t>(r.id), offset);
    offset += static_cast<std::uint32_t>(r.data.size());
  }
  file += Bytes(2, '\0');
  for (const Resource& r : resources) {
    file += r.data;
  }
  return file;
}

// A record as this program writes it: the 16-byte header of a side x side picture of 8 bits per
// pixel, then the pixels, all of colour fill.
Bytes bitmap(unsigned side, char fill) {
  return Bytes("\x00", 1) + char(side) + '\x00' + char(side) + '\x00' + char(side) +
         Bytes("\x00\x00\x08\x02", 4) + Bytes(6, '\0') + Bytes(side * side, fill);
}
Bytes picture(char fill) {
  return bitmap(160, fill);
}
Bytes thumbnail(char fill) {
  return bitmap(78, fill);
}

// Every resource of a database file as (type, id, bytes), in file order.
std::vector<std::tuple<std::uint32_t, unsigned, Bytes>> resourcesOf(const Bytes& file) {
  std::vector<std::tuple<std::uint32_t, unsigned, Bytes>> resources;
  const unsigned count = be16(file, 76);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t at = 78 + 10 * i;
    const std::uint32_t begin = be32(file, at + 6);
    const std::uint32_t end = i + 1 < count ? be32(file, at + 16) : file.size();
    resources.emplace_back(be32(file, at), be16(file, at + 4), file.substr(begin, end - begin));
  }
  return resources;
}

std::unique_ptr<PhotoEntry> grey160(std::int32_t photoId, std::uint8_t level) {
  auto photo = std::make_unique<PhotoEntry>();
  photo->image = std::make_unique<ToolkitBitmap>();
  createBitmap(*photo->image, 160, 160, 32, false, {});
  for (int y = 0; y < 160; ++y) {
    for (int x = 0; x < 160; ++x) {
      std::uint8_t* p = photo->image->row(y) + 4 * x;
      p[0] = p[1] = p[2] = level;
      p[3] = 255;
    }
  }
  photo->photoId = photoId;
  return photo;
}

class PhotoCatalogueTest : public TempFolderTest {
 protected:
  std::string write(const std::string& name, const Bytes& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
};

// --- Which photos are damaged, and how ---------------------------------------------------------

struct DamageCase {
  const char* name;
  std::vector<Resource> resources;
  std::int32_t photoId;
  std::optional<std::uint32_t> pictureSize;
  std::string damage;      // empty for a sound photo
  std::uint8_t topLeft;    // the picture's first pixel
  std::uint8_t lastPixel;  // its last: 221, mid-grey, where the record holds no pixels
};
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

class CatalogueDamage : public PhotoCatalogueTest,
                        public testing::WithParamInterface<DamageCase> {};

TEST_P(CatalogueDamage, IsListedWithItsPhotoAndCarriedIntoTheList) {
  const DamageCase& c = GetParam();
  const std::string path = write("in.pdb", databaseFile(c.resources));
  const PhotoCatalogue catalogue = PhotoCatalogue::open(path);
  ASSERT_EQ(catalogue.photos().size(), 1u);
  const CataloguedPhoto& photo = catalogue.photos()[0];
  EXPECT_EQ(photo.photoId, c.photoId);
  EXPECT_EQ(photo.pictureSize, c.pictureSize);
  EXPECT_EQ(photo.damage(), c.damage);
  EXPECT_EQ(catalogue.storedDatabase()->records.size(), 0u) << "every record is the photo's";

  const ToolkitBitmap shown = catalogue.picture(0);
  ASSERT_EQ(bitmapSize(shown), (BitmapSize{160, 160}));
  EXPECT_EQ(shown.row(0)[0], c.topLeft);
  EXPECT_EQ(shown.row(159)[159], c.lastPixel);

  const PhotoList list = catalogue.photoList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.first()->damage, c.damage);
  if (c.damage.empty()) {
    EXPECT_EQ(list.first()->stored, nullptr);
  } else {
    ASSERT_NE(list.first()->stored, nullptr);
    std::vector<StoredRecord> expected;
    for (const Resource& r : c.resources) {
      expected.push_back(
          {r.type, static_cast<std::uint16_t>(r.id), {r.data.begin(), r.data.end()}});
    }
    // the picture's record first, then the thumbnail's
    std::sort(expected.begin(), expected.end(),
              [](const StoredRecord& a, const StoredRecord& b) { return a.id > b.id; });
    EXPECT_EQ(list.first()->stored->records, expected);
  }
}

// A listing reads only the record table and each picture's check, and finds the same photos.
TEST_P(CatalogueDamage, IsListedTheSameWithoutKeepingTheRecords) {
  const DamageCase& c = GetParam();
  const std::string path = write("in.pdb", databaseFile(c.resources));
  const PhotoCatalogue listing = PhotoCatalogue::openListing(path);
  ASSERT_EQ(listing.photos().size(), 1u);
  const CataloguedPhoto& photo = listing.photos()[0];
  EXPECT_EQ(photo.photoId, c.photoId);
  EXPECT_EQ(photo.pictureSize, c.pictureSize);
  EXPECT_EQ(photo.thumbnailSize, PhotoCatalogue::open(path).photos()[0].thumbnailSize);
  EXPECT_EQ(photo.damage(), c.damage);
  EXPECT_TRUE(listing.otherRecords().empty());
  EXPECT_EQ(listing.nextNewPhotoId(), nextNewPhotoId(PhotoCatalogue::open(path).photoList()));
  EXPECT_THROW(listing.picture(0), std::logic_error);
  EXPECT_THROW(listing.photoList(), std::logic_error);
}

// The numbers alone come from the record table: the same photos and sizes, no picture checked.
TEST_P(CatalogueDamage, GivesTheSameNumbersFromTheTableAlone) {
  const DamageCase& c = GetParam();
  const std::string path = write("in.pdb", databaseFile(c.resources));
  const PhotoCatalogue numbers = PhotoCatalogue::openNumbers(path);
  const PhotoCatalogue listing = PhotoCatalogue::openListing(path);
  ASSERT_EQ(numbers.photos().size(), 1u);
  EXPECT_EQ(numbers.photos()[0].photoId, c.photoId);
  EXPECT_EQ(numbers.photos()[0].pictureSize, c.pictureSize);
  EXPECT_EQ(numbers.photos()[0].thumbnailSize, listing.photos()[0].thumbnailSize);
  EXPECT_FALSE(numbers.photos()[0].damaged()) << "no picture is read";
  EXPECT_EQ(numbers.nextNewPhotoId(), listing.nextNewPhotoId());
  EXPECT_THROW(numbers.picture(0), std::logic_error);
}

// A list whose pictures are read when needed reads none at open, and each later as the list
// read at open has it, stand-ins of damaged pictures included, also once the catalogue is gone.
TEST_P(CatalogueDamage, ReadsThePictureOnlyWhenNeeded) {
  const DamageCase& c = GetParam();
  const std::string path = write("in.pdb", databaseFile(c.resources));
  PhotoList read;
  PhotoList waiting;
  {
    const PhotoCatalogue catalogue = PhotoCatalogue::open(path);
    read = catalogue.photoList();
    waiting = catalogue.photoListReadWhenNeeded();
  }
  ASSERT_EQ(waiting.size(), 1u);
  PhotoEntry& photo = *waiting.first();
  EXPECT_EQ(photo.image, nullptr);
  EXPECT_EQ(photo.photoId, c.photoId);
  EXPECT_EQ(photo.damage, c.damage);
  EXPECT_EQ(photo.stored == nullptr, read.first()->stored == nullptr);

  ToolkitBitmap scratch;
  const ToolkitBitmap& unkept = std::as_const(photo).picture(scratch);
  EXPECT_EQ(&unkept, &scratch);
  EXPECT_EQ(photo.image, nullptr) << "a const reader keeps nothing";
  const ToolkitBitmap& kept = photo.picture();
  EXPECT_EQ(photo.image.get(), &kept);
  const ToolkitBitmap& expected = *read.first()->image;
  for (const ToolkitBitmap* shown : {&unkept, &kept}) {
    ASSERT_EQ(bitmapSize(*shown), bitmapSize(expected));
    EXPECT_EQ(shown->bitsPerPixel(), 8);
    EXPECT_EQ(shown->palette(), expected.palette());
    for (int y = 0; y < 160; ++y) {
      ASSERT_EQ(std::memcmp(shown->row(y), expected.row(y), 160), 0) << "row " << y;
    }
  }
}

const Bytes kWrongColour = [] {
  Bytes record = picture(3);
  record[16 + 80] = char(231);  // past the 231 colours the palette defines
  return record;
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogueDamage,
    testing::Values(
        DamageCase{"Sound",
                   {{kTbmp, 4001, picture(4)}, {kTbmp, 2001, thumbnail(4)}},
                   2001,
                   25616u,
                   "",
                   4,
                   4},
        // any type at a picture id, as before
        DamageCase{"SoundOfAnotherType", {{0x58585858, 4001, picture(9)}}, 2001, 25616u, "", 9, 9},
        DamageCase{"PictureCutShort",
                   {{kTbmp, 4001, picture(5).substr(0, 100)}, {kTbmp, 2001, thumbnail(5)}},
                   2001,
                   100u,
                   "the picture is cut short (100 of 25616 bytes)",
                   5,
                   221},
        DamageCase{"PictureLonger",
                   {{kTbmp, 4002, picture(6) + "xyz"}},
                   2002,
                   25619u,
                   "the picture is longer than a photo's picture (25619 bytes, not 25616)",
                   6,
                   6},
        DamageCase{"PictureOfGarbage",
                   {{kTbmp, 4003, Bytes(25616, '\xF7')}},
                   2003,
                   25616u,
                   "the picture is not stored as a 160 x 160 picture of 8 bits per pixel",
                   0xF7,
                   0xF7},
        DamageCase{"ColoursThePaletteDoesNotHave",
                   {{kTbmp, 4004, kWrongColour}},
                   2004,
                   25616u,
                   "the picture uses colours the phone's palette does not have",
                   3,
                   3},
        DamageCase{"ThumbnailWithoutPicture",
                   {{kTbmp, 2005, thumbnail(1)}},
                   2005,
                   std::nullopt,
                   "the picture is missing (only the thumbnail is stored)",
                   221,
                   221}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// Photo 4000's thumbnail has the id of photo 2000's picture: beside photo 4000's whole picture it
// is that photo's thumbnail, not a photo cut short.
TEST_F(PhotoCatalogueTest, TheThumbnailOfPhoto4000IsNoPictureOfPhoto2000) {
  const std::string path =
      write("in.pdb", databaseFile({{kTbmp, 4000, thumbnail(2)}, {kTbmp, 6000, picture(2)}}));
  const PhotoCatalogue catalogue = PhotoCatalogue::open(path);
  ASSERT_EQ(catalogue.photos().size(), 1u);
  EXPECT_EQ(catalogue.photos()[0].photoId, 4000);
  EXPECT_EQ(catalogue.photos()[0].thumbnailSize, 6100u);
  EXPECT_FALSE(catalogue.photos()[0].damaged());
}

// Records no photo takes are kept in file order: another type, an id past the photo numbers'
// picture ids, a second thumbnail of one number.
TEST_F(PhotoCatalogueTest, RecordsOfNoPhotoAreKeptInFileOrder) {
  const std::vector<Resource> others{
      {0x74414942, 1000, "appinfo!"}, {kTbmp, 6001, picture(1)}, {kTbmp, 2001, thumbnail(8)}};
  const std::string path = write("in.pdb", databaseFile({{kTbmp, 4001, picture(1)},
                                                         {kTbmp, 2001, thumbnail(1)},
                                                         others[0],
                                                         others[1],
                                                         others[2]}));
  const PhotoCatalogue catalogue = PhotoCatalogue::open(path);
  ASSERT_EQ(catalogue.photos().size(), 1u);
  EXPECT_EQ(catalogue.photos()[0].thumbnailSize, 6100u);
  const auto stored = catalogue.storedDatabase();
  ASSERT_EQ(stored->records.size(), others.size());
  for (std::size_t i = 0; i < others.size(); ++i) {
    EXPECT_EQ(stored->records[i].type, others[i].type) << i;
    EXPECT_EQ(stored->records[i].id, others[i].id) << i;
    EXPECT_EQ(Bytes(stored->records[i].data.begin(), stored->records[i].data.end()), others[i].data)
        << i;
  }
  EXPECT_EQ(Bytes(stored->header.name, 4), "test");
  EXPECT_EQ(stored->header.creationDate, 1000u);

  const PhotoCatalogue listing = PhotoCatalogue::openListing(path);
  for (const PhotoCatalogue* read : {&catalogue, &listing}) {
    const std::vector<OtherRecord>& listed = read->otherRecords();
    ASSERT_EQ(listed.size(), others.size());
    for (std::size_t i = 0; i < others.size(); ++i) {
      EXPECT_EQ(listed[i].type, others[i].type) << i;
      EXPECT_EQ(listed[i].id, others[i].id) << i;
      EXPECT_EQ(listed[i].size, others[i].data.size()) << i;
    }
  }
}

// --- What is no database -------------------------------------------------------------------------

struct RefusalCase {
  const char* name;
  std::function<std::string(const fs::path& dir)> make;  // makes the input, returns its path
  OpenError::Kind kind;
  const char* reason;  // after "PATH: "
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class CatalogueRefusal : public PhotoCatalogueTest,
                         public testing::WithParamInterface<RefusalCase> {};

TEST_P(CatalogueRefusal, SaysWhatTheFileIs) {
  const std::string path = GetParam().make(dir_);
  // A listing refuses what an open refuses, in the same words.
  for (const bool listing : {false, true}) {
    try {
      if (listing) {
        PhotoCatalogue::openListing(path);
      } else {
        PhotoCatalogue::open(path, false);
      }
      FAIL() << "opened, listing " << listing;
    } catch (const OpenError& error) {
      EXPECT_EQ(std::string(error.what()), path + ": " + GetParam().reason);
      EXPECT_EQ(error.kind(), GetParam().kind);
    }
  }
  // Judged from the header and the table alone, the file is no database either.
  EXPECT_FALSE(PhotoCatalogue::isDatabaseFile(path));
}

std::string fileOf(const fs::path& dir, const Bytes& bytes) {
  std::ofstream(dir / "in.pdb", std::ios::binary) << bytes;
  return (dir / "in.pdb").string();
}

std::vector<RefusalCase> refusalCases() {
  std::vector<RefusalCase> cases{
      {"Directory",
       [](const fs::path& dir) {
         fs::create_directory(dir / "folder.pdb");
         return (dir / "folder.pdb").string();
       },
       OpenError::Kind::kNotDatabase, "is a directory"},
      {"TwoHundredZeros", [](const fs::path& dir) { return fileOf(dir, Bytes(200, '\0')); },
       OpenError::Kind::kNotDatabase, "not a photo database"},
      // the size of an empty database, but not a resource database's header
      {"EightyZeros", [](const fs::path& dir) { return fileOf(dir, Bytes(80, '\0')); },
       OpenError::Kind::kNotDatabase, "not a photo database"},
      // an empty table followed by bytes that belong to nothing
      {"EmptyTableThenMore",
       [](const fs::path& dir) { return fileOf(dir, databaseFile({}) + "extra"); },
       OpenError::Kind::kNotDatabase, "not a photo database"},
      {"CutShortInItsTable",
       [](const fs::path& dir) {
         return fileOf(dir, databaseFile({{kTbmp, 1, Bytes(100, 'x')}}).substr(0, 85));
       },
       OpenError::Kind::kNotDatabase, "not a photo database"},
      {"AResourceLongerThanOneCanBe",
       [](const fs::path& dir) {
         return fileOf(dir, databaseFile({{kTbmp, 1, Bytes(70000, 'x')}}));
       },
       OpenError::Kind::kNotDatabase, "not a photo database"}};
  if (!kTestsOnWindows) {
    // a FIFO without a writer would keep an open for reading waiting for ever
    cases.push_back({"Fifo",
                     [](const fs::path& dir) {
                       const fs::path fifo = dir / "fifo.pdb";
                       EXPECT_TRUE(makeFifo(fifo));
                       return fifo.string();
                     },
                     OpenError::Kind::kNotDatabase, "not a regular file"});
    cases.push_back({"Device", [](const fs::path&) { return std::string("/dev/null"); },
                     OpenError::Kind::kNotDatabase, "not a regular file"});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, CatalogueRefusal, testing::ValuesIn(refusalCases()),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                           return info.param.name;
                         });

// What opens is a database to the check that reads only the header and the table.
TEST_F(PhotoCatalogueTest, TheHeaderCheckTakesWhatOpens) {
  const Bytes empty = databaseFile({});
  for (const Bytes& file : {empty, empty.substr(0, 78), databaseFile({{kTbmp, 1, Bytes(100, 'x')}}),
                            databaseFile({{kTbmp, 1, Bytes(65534, 'x')}})}) {
    const std::string path = fileOf(dir_, file);
    ASSERT_NO_THROW(PhotoCatalogue::open(path, false));
    EXPECT_TRUE(PhotoCatalogue::isDatabaseFile(path)) << file.size() << " bytes";
  }
  EXPECT_FALSE(PhotoCatalogue::isDatabaseFile((dir_ / "missing.pdb").string()));
}

TEST_F(PhotoCatalogueTest, ARealEmptyDatabaseOpensWithoutPhotos) {
  const Bytes empty = databaseFile({});
  for (const Bytes& file : {empty, empty.substr(0, 78)}) {  // with and without the gap
    const std::string path = write("empty.pdb", file);
    const PhotoCatalogue catalogue = PhotoCatalogue::open(path, false);
    EXPECT_TRUE(catalogue.photos().empty());
    EXPECT_EQ(catalogue.header().name, "test");
    EXPECT_THROW(PhotoCatalogue::open(path, true), OpenError);
  }
}

// A stream whose reads fail (a folder opened as a file gives EISDIR on Linux) is reported as a
// read error, not as a file that holds no photos.
TEST_F(PhotoCatalogueTest, AReadErrorIsSaidAsOne) {
  QUENDREL_SKIP_ON_WINDOWS("opening a folder as a stream for reading is a POSIX behaviour");
  std::FILE* stream = std::fopen(dir_.string().c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  try {
    PhotoCatalogue::open(stream, "db.pdb");
    FAIL() << "opened";
  } catch (const OpenError& error) {
    EXPECT_EQ(std::string(error.what()), "db.pdb: cannot read: " + std::string(strerror(EISDIR)));
    EXPECT_EQ(error.kind(), OpenError::Kind::kUnreadable);
  }
}

// --- Saving keeps what it does not rebuild -------------------------------------------------------

// The inputs that once lost records: a photo whose picture is cut short by the thumbnail that
// follows it, and a database with a record of no photo. Every record but the thumbnails of sound
// photos (rebuilt from their pictures, as every save does) comes back byte for byte with a new
// photo added, and the header keeps its facts.
class KeptOnSave : public PhotoCatalogueTest, public testing::WithParamInterface<const char*> {};

TEST_P(KeptOnSave, EveryRecordAndTheHeaderFacts) {
  const Bytes original = readFile(fs::path(QUENDREL_PHOTODB_REGRESSIONS_DIR) / GetParam());
  const PhotoCatalogue catalogue =
      PhotoCatalogue::open(std::string(QUENDREL_PHOTODB_REGRESSIONS_DIR) + "/" + GetParam());
  PhotoList list = catalogue.photoList();
  std::set<unsigned> rebuilt;
  for (const PhotoEntry& photo : list) {
    if (!photo.damaged()) {
      rebuilt.insert(thumbnailRecordId(photo.photoId));
    }
  }
  list.append(grey160(nextNewPhotoId(list), 128));
  const auto before = static_cast<std::uint32_t>(std::time(nullptr)) + kPalmEpochOffset;
  const std::string out = (dir_ / "out.pdb").string();
  savePhotoDatabase(list, out, catalogue.storedDatabase().get());
  const Bytes saved = readFile(out);

  const auto savedResources = resourcesOf(saved);
  for (const auto& resource : resourcesOf(original)) {
    if (rebuilt.count(std::get<1>(resource)) == 0) {
      EXPECT_EQ(std::count(savedResources.begin(), savedResources.end(), resource), 1)
          << "record " << std::get<1>(resource);
    }
  }
  EXPECT_EQ(savedResources.size(), resourcesOf(original).size() + 2);
  EXPECT_EQ(saved.substr(0, 36), original.substr(0, 36));    // name, attributes, version
  EXPECT_EQ(be32(saved, 36), be32(original, 36));            // creation date
  EXPECT_GE(be32(saved, 40), before);                        // modification date: now
  EXPECT_EQ(be32(saved, 44), be32(original, 44));            // last backup
  EXPECT_EQ(be32(saved, 48), be32(original, 48) + 1);        // modification number
  EXPECT_EQ(saved.substr(60, 12), original.substr(60, 12));  // type, creator, unique id seed

  // Opened again, the photos are the same, the damaged ones damaged in the same way.
  const PhotoCatalogue reopened = PhotoCatalogue::open(out);
  ASSERT_EQ(reopened.photos().size(), catalogue.photos().size() + 1);
  for (const CataloguedPhoto& photo : catalogue.photos()) {
    const auto again =
        std::find_if(reopened.photos().begin(), reopened.photos().end(),
                     [&](const CataloguedPhoto& p) { return p.photoId == photo.photoId; });
    ASSERT_NE(again, reopened.photos().end()) << photo.photoId;
    EXPECT_EQ(again->damage(), photo.damage());
  }
}

// Pictures left in their records until the save reads them give the same records.
TEST_P(KeptOnSave, TheSameWhenTheSaveIsTheFirstToReadThePictures) {
  const PhotoCatalogue catalogue =
      PhotoCatalogue::open(std::string(QUENDREL_PHOTODB_REGRESSIONS_DIR) + "/" + GetParam());
  const std::string eager = (dir_ / "eager.pdb").string();
  const std::string lazy = (dir_ / "lazy.pdb").string();
  savePhotoDatabase(catalogue.photoList(), eager, catalogue.storedDatabase().get());
  const PhotoList waiting = catalogue.photoListReadWhenNeeded();
  savePhotoDatabase(waiting, lazy, catalogue.storedDatabase().get());
  for (const PhotoEntry& photo : waiting) {
    EXPECT_EQ(photo.image, nullptr) << "the save keeps no picture it read";
  }
  const auto records = test_files::resourcesById(readFile(eager));
  EXPECT_EQ(test_files::resourcesById(readFile(lazy)), records);
  EXPECT_GT(records.size(), waiting.size());
}

INSTANTIATE_TEST_SUITE_P(Inputs, KeptOnSave,
                         testing::Values("catalogue-overlapping-thumbnail.pdb",
                                         "catalogue-record-of-no-photo.pdb"));

TEST_F(PhotoCatalogueTest, TheOverlappingThumbnailMakesPhoto2001Damaged) {
  const PhotoCatalogue catalogue = PhotoCatalogue::open(
      std::string(QUENDREL_PHOTODB_REGRESSIONS_DIR) + "/catalogue-overlapping-thumbnail.pdb");
  ASSERT_EQ(catalogue.photos().size(), 3u);
  std::map<std::int32_t, std::string> damage;
  for (const CataloguedPhoto& photo : catalogue.photos()) {
    damage[photo.photoId] = photo.damage();
  }
  EXPECT_EQ(damage,
            (std::map<std::int32_t, std::string>{
                {2001, "the picture is cut short (100 of 25616 bytes)"}, {2002, ""}, {2003, ""}}));
}

// Removing or replacing a damaged photo is the user's word: its old records go.
enum class UserWord { kRemove, kReplace };
class DamagedPhotoByTheUsersWord : public PhotoCatalogueTest,
                                   public testing::WithParamInterface<UserWord> {};

TEST_P(DamagedPhotoByTheUsersWord, LosesItsOldRecords) {
  const std::string path = write("in.pdb", databaseFile({{kTbmp, 4001, picture(4)},
                                                         {kTbmp, 2001, thumbnail(4)},
                                                         {kTbmp, 4002, picture(5).substr(0, 300)},
                                                         {kTbmp, 2002, thumbnail(5)}}));
  const PhotoCatalogue catalogue = PhotoCatalogue::open(path);
  PhotoList list = catalogue.photoList();
  ASSERT_EQ(list.at(0)->photoId, 2002);  // the reverse of the file order
  ASSERT_TRUE(list.at(0)->damaged());
  if (GetParam() == UserWord::kRemove) {
    list.remove(0);
  } else {
    list.at(0)->replacePicture(std::move(grey160(2002, 0)->image));
  }
  const std::string out = (dir_ / "out.pdb").string();
  savePhotoDatabase(list, out, catalogue.storedDatabase().get());
  const auto saved = test_files::resourcesById(readFile(out));
  if (GetParam() == UserWord::kRemove) {
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.count(4002), 0u);
    EXPECT_EQ(saved.count(2002), 0u);
  } else {
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved.at(4002).size(), 25616u);
    EXPECT_EQ(std::uint8_t(saved.at(4002)[16]), 230);  // black, from the new picture
    EXPECT_EQ(saved.at(2002).size(), 6100u);
  }
}

INSTANTIATE_TEST_SUITE_P(Words, DamagedPhotoByTheUsersWord,
                         testing::Values(UserWord::kRemove, UserWord::kReplace),
                         [](const testing::TestParamInfo<UserWord>& info) {
                           return info.param == UserWord::kRemove ? "Remove" : "Replace";
                         });

}  // namespace
