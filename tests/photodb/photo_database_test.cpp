// Saving a photo list as a database and opening it again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "photodb/palm_palette.h"
#include "photodb/photo_catalogue.h"
#include "photodb/photo_database.h"
#include "photodb/photo_record.h"
#include "tests/common/file_bytes.h"
#include "tests/common/platform.h"
#include "tests/common/temp_dir.h"

namespace fs = std::filesystem;

// An argument for QUENDREL_SKIP_ON_WINDOWS; [[maybe_unused]] keeps the compiler from warning if
// the macro expands to nothing that uses it.
[[maybe_unused]] constexpr const char* kPosixFileSystem =
    "symbolic links, owners and permission bits are POSIX file-system features";

namespace {

using Bytes = std::string;

using test_files::be16;
using test_files::be32;
using test_files::readFile;
using test_files::resourcesById;

using Paint = std::function<void(int x, int y, std::uint8_t* bgra)>;

// Builds a square 32-bit picture by calling paint once for each pixel, row by row. The default
// side of 160 is the size a save accepts; RefusedSave passes 100 to get a photo the save turns
// down as not finished.
std::unique_ptr<PhotoEntry> makePhoto(std::int32_t photoId, const Paint& paint, int side = 160) {
  auto photo = std::make_unique<PhotoEntry>();
  photo->image = std::make_unique<ToolkitBitmap>();
  createBitmap(*photo->image, side, side, 32, false, {});
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // A pixel takes 4 bytes here, so column 10 starts at byte 40 of its row.
      std::uint8_t* p = photo->image->row(y) + 4 * x;
      paint(x, y, p);
      // Set after paint, so a painter needs to fill just the three colour bytes, and whatever it
      // leaves in the fourth is overwritten.
      p[3] = 255;
    }
  }
  photo->photoId = photoId;
  return photo;
}

// A different seed gives a different picture, so mixed-up photos show. The casts wrap modulo 256:
// with seed 1, the pixel at x 100, y 10 gets 301 - 256 = 45, then 27, then 110. The seed is
// captured by value, since the painter outlives this call.
Paint gradient(int seed) {
  return [seed](int x, int y, std::uint8_t* p) {
    p[0] = static_cast<std::uint8_t>(x * 3 + seed);
    p[1] = static_cast<std::uint8_t>(y * 2 + seed * 7);
    p[2] = static_cast<std::uint8_t>((x + y) * seed);
  };
}

// The intermediate BMP goes to the system's temporary folder: the fixture points it at ours.
class PhotoDatabaseTest : public TempFolderTest {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Lists regular files by their path relative to dir_, so the tmp folder itself never counts.
  // fs::relative resolves symbolic links: a link to an existing file in dir_ appears under its
  // target's path and merges with it in the set. A link whose target does not exist is left out.
  std::set<std::string> filesLeft() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      if (entry.is_regular_file()) {
        names.insert(fs::relative(entry.path(), dir_).string());
      }
    }
    return names;
  }

  // The photos of the saved file whose pictures are whole, as a phone shows them; none when the
  // file is no photo database.
  PhotoList open(const std::string& name) {
    try {
      const PhotoCatalogue catalogue = PhotoCatalogue::open(path(name), false);
      PhotoList all = catalogue.photoList();
      PhotoList whole;
      for (const CataloguedPhoto& photo : catalogue.photos()) {
        std::unique_ptr<PhotoEntry> entry = all.remove(0);
        if (photo.pictureSize.value_or(0) >= kPhotoPictureRecordLength) {
          whole.append(std::move(entry));
        }
      }
      return whole;
    } catch (const OpenError&) {
      return PhotoList();
    }
  }
};

class SavedSize : public PhotoDatabaseTest, public testing::WithParamInterface<int> {};

// Saves k photos numbered from 2001 and checks the file field by field. The expected positions all
// follow from k, since a photo adds two table entries and two records of fixed size.
TEST_P(SavedSize, HeaderTableAndSizeFollowThePhotoCount) {
  const int k = GetParam();
  PhotoList list;
  for (int i = 0; i < k; ++i) {
    list.append(makePhoto(2001 + i, gradient(i + 1)));
  }
  // The save reads the clock at some moment between before and after, so the creation date is
  // checked against a range; an exact comparison would fail whenever the second changes during the
  // save.
  const auto before = static_cast<std::uint32_t>(std::time(nullptr)) + kPalmEpochOffset;
  savePhotoDatabase(list, path("out.pdb"));
  const auto after = static_cast<std::uint32_t>(std::time(nullptr)) + kPalmEpochOffset;
  const Bytes file = readFile(path("out.pdb"));

  // 80 is the 78-byte header and table start plus the 2-byte gap. 31736 is what one photo adds:
  // two table entries of 10 bytes, a picture of 16 + 160 * 160 = 25616 bytes and a thumbnail of 16
  // + 78 * 78 = 6100. Three photos make 95288 bytes.
  ASSERT_EQ(file.size(), 80u + 31736u * k);
  EXPECT_EQ(file.substr(0, 32), Bytes("kesvarinoplet") + Bytes(19, '\0'));  // name, NUL-padded
  EXPECT_EQ(be16(file, 32), 1u);                                            // attributes
  EXPECT_EQ(be16(file, 34), 1u);                                            // version
  EXPECT_GE(be32(file, 36), before);                                        // creation date
  EXPECT_LE(be32(file, 36), after);
  EXPECT_EQ(be32(file, 40), be32(file, 36));        // modification date
  EXPECT_EQ(be32(file, 44), 0u);                    // last backup: never
  EXPECT_EQ(file.substr(48, 12), Bytes(12, '\0'));  // modification number, app and sort info
  EXPECT_EQ(file.substr(60, 8), "imdbVkrm");        // type, creator
  EXPECT_EQ(file.substr(68, 8), Bytes(8, '\0'));    // unique id seed, next record list
  EXPECT_EQ(be16(file, 76), 2u * k);                // numRecords

  // The first resource is the thumbnail of the last photo.
  EXPECT_EQ(file.substr(78, 4), "Tbmp");
  // The last of k photos has the number 2000 + k, and a thumbnail's record id is the photo number
  // itself: 2003 for three photos.
  EXPECT_EQ(be16(file, 82), 2000u + k);
  // The first record starts right after the table and the gap: 78 + 2k entries of 10 bytes + 2.
  // For three photos that is 140, with the gap at bytes 138 and 139.
  EXPECT_EQ(be32(file, 84), 80u + 20u * k);
  EXPECT_EQ(file.substr(78 + 20 * k, 2), Bytes(2, '\0'));  // the gap

  const auto resources = resourcesById(file);
  for (int i = 0; i < k; ++i) {
    // A picture's record id is the photo number plus 2000. at() throws when the id is not in the
    // file, so a missing record fails the test.
    const Bytes& picture = resources.at(4001 + i);
    const Bytes& thumbnail = resources.at(2001 + i);
    EXPECT_EQ(picture.size(), 25616u);
    EXPECT_EQ(thumbnail.size(), 6100u);
    // The side is stored three times as a big-endian 16-bit number, 0xA0 being 160 and, for the
    // thumbnail, 0x4E being 78. The explicit length 10 is needed because the literal begins with a
    // NUL, where a plain C string would end.
    EXPECT_EQ(picture.substr(0, 16),
              Bytes("\x00\xA0\x00\xA0\x00\xA0\x00\x00\x08\x02", 10) + Bytes(6, '\0'));
    EXPECT_EQ(thumbnail.substr(0, 16),
              Bytes("\x00\x4E\x00\x4E\x00\x4E\x00\x00\x08\x02", 10) + Bytes(6, '\0'));
  }
  EXPECT_EQ(filesLeft(), std::set<std::string>{"out.pdb"}) << "no temporary file left";
}

// With one photo the first and the last are the same; three photos show that the table really
// begins with the last one.
INSTANTIATE_TEST_SUITE_P(Photos, SavedSize, testing::Values(1, 3));

// The pixels of an opened picture are exactly what quantizing the saved picture gave.
TEST_F(PhotoDatabaseTest, SaveThenOpenGivesBackEveryPhoto) {
  // The numbers have a gap and are not in ascending order, so a photo that is renumbered or
  // matched by its place in the list would be noticed.
  PhotoList list;
  list.append(makePhoto(2001, gradient(1)));
  list.append(makePhoto(2005, gradient(2)));
  list.append(makePhoto(2003, gradient(3)));
  savePhotoDatabase(list, path("out.pdb"));

  PhotoList opened = open("out.pdb");
  std::map<std::int32_t, const ToolkitBitmap*> byId;
  for (const PhotoEntry& photo : opened) {
    // Borrowed from opened, which keeps owning the pictures and has to outlive this map.
    byId[photo.photoId] = photo.image.get();
  }
  ASSERT_EQ(byId.size(), 3u);
  for (const PhotoEntry& original : list) {
    const ToolkitBitmap* picture = byId.at(original.photoId);
    ASSERT_EQ(picture->bitsPerPixel(), 8);
    ASSERT_EQ(bitmapSize(*picture), (BitmapSize{160, 160}));
    EXPECT_TRUE(
        std::equal(picture->palette().begin(), picture->palette().end(), palmPalette().begin()));
    ToolkitBitmap expected;
    // The saved picture has 32 bits per pixel and the opened one 8, so they cannot be compared
    // directly. The original is reduced to the same palette here, and the resulting palette
    // indexes are compared.
    quantizeToPalette(*original.image, expected, palmPalette());
    for (int y = 0; y < 160; ++y) {
      // Compares the 160 pixel bytes of a row and leaves out any padding the bitmap may keep after
      // them.
      ASSERT_EQ(Bytes(reinterpret_cast<const char*>(picture->row(y)), 160),
                Bytes(reinterpret_cast<const char*>(expected.row(y)), 160))
          << "photo " << original.photoId << " row " << y;
    }
  }
  // The list runs in the reverse of the file's resource order.
  const Bytes file = readFile(path("out.pdb"));
  std::vector<std::int32_t> fileOrder;
  for (unsigned i = 0; i < be16(file, 76); ++i) {
    // Entry i of the table starts at 78 + 10 * i with the 4-byte type; the 2-byte id comes next.
    const unsigned id = be16(file, 78 + 10 * i + 4);
    if (id > 4000) {
      // Inserting at the front reverses the order: if 4003 stands before 4005 in the file, the
      // result has 2005 before 2003. Ids up to 4000 are skipped because the photos here are 2001
      // to 2005, which makes those records thumbnails.
      fileOrder.insert(fileOrder.begin(), static_cast<std::int32_t>(id - 2000));
    }
  }
  std::vector<std::int32_t> listOrder;
  for (const PhotoEntry& photo : opened) {
    listOrder.push_back(photo.photoId);
  }
  EXPECT_EQ(listOrder, fileOrder);
}

// write → read → write: the pictures come out byte for byte, the thumbnails are rebuilt.
TEST_F(PhotoDatabaseTest, ReopenedPhotosSaveToTheSamePictures) {
  PhotoList list;
  list.append(makePhoto(2001, gradient(5)));
  list.append(makePhoto(2002, gradient(9)));
  savePhotoDatabase(list, path("first.pdb"));
  // The second save starts from 8-bit pictures that already use the palette, unlike the first,
  // which starts from 32-bit ones. Equal picture records mean that going through the palette a
  // second time changes no index.
  PhotoList opened = open("first.pdb");
  savePhotoDatabase(opened, path("second.pdb"));
  const auto first = resourcesById(readFile(path("first.pdb")));
  const auto second = resourcesById(readFile(path("second.pdb")));
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(second.size(), 4u);
  EXPECT_EQ(first.at(4001), second.at(4001));
  EXPECT_EQ(first.at(4002), second.at(4002));
  // Just the size is compared: this thumbnail is made from the picture after its reduction to the
  // palette, so its pixels may differ from the first one's.
  EXPECT_EQ(second.at(2001).size(), 6100u);
}

TEST_F(PhotoDatabaseTest, WhiteIsStoredAsZeroAndBlackAs230) {
  PhotoList list;
  list.append(
      makePhoto(2001, [](int x, int, std::uint8_t* p) { p[0] = p[1] = p[2] = x < 80 ? 255 : 0; }));
  savePhotoDatabase(list, path("out.pdb"));
  const Bytes picture = resourcesById(readFile(path("out.pdb"))).at(4001);
  for (int y = 0; y < 160; ++y) {
    for (int x = 0; x < 160; ++x) {
      // Pixels follow the 16-byte header row by row without padding, so x 80, y 1 is at byte 16 +
      // 160 + 80 = 256. The cast matters where char is signed: 230 would otherwise read as -26.
      ASSERT_EQ(std::uint8_t(picture[16 + 160 * y + x]), x < 80 ? 0 : 230) << x << "," << y;
    }
  }
}

TEST_F(PhotoDatabaseTest, AnEmptyListWritesNothing) {
  savePhotoDatabase(PhotoList{}, path("out.pdb"));
  // The tmp folder is in view as well, so this also shows that no intermediate picture stayed
  // behind.
  EXPECT_EQ(filesLeft(), std::set<std::string>{});
}

// Lists that would not make a sound database are refused before anything is written.
struct RefusedCase {
  const char* name;
  std::vector<std::int32_t> ids;
  // Width and height of each photo in the list; a value other than 160 makes the photos
  // unfinished.
  int side;
  // Part of the message: the test searches for it, so the rest of the text may change freely.
  const char* message;
  SaveError::Kind kind;
};
// GoogleTest finds this by its name and the parameter type and prints the case name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedSave : public PhotoDatabaseTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSave, WritesNothing) {
  // An existing destination lets the test notice a save that truncates the file before it has
  // checked the list.
  std::ofstream(path("out.pdb")) << "old";
  PhotoList list;
  for (std::int32_t id : GetParam().ids) {
    list.append(makePhoto(id, gradient(id), GetParam().side));
  }
  try {
    savePhotoDatabase(list, path("out.pdb"));
    // FAIL() returns from the test function, so the checks after the catch do not run when the
    // save unexpectedly succeeds.
    FAIL() << "saved";
  } catch (const SaveError& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
        << error.what();
    EXPECT_NE(error.status(), 0);
    EXPECT_EQ(error.kind(), GetParam().kind);
  }
  EXPECT_EQ(readFile(path("out.pdb")), "old");
  EXPECT_EQ(filesLeft(), std::set<std::string>{"out.pdb"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSave,
    testing::Values(
        // the thumbnail id 4001 would be photo 2001's picture id
        RefusedCase{"NumberAbove4000",
                    {2001, 4001},
                    160,
                    "Photo number 4001 is outside",
                    SaveError::Kind::kPhotoNumbers},
        RefusedCase{"NumberTooLargeForAnId",
                    {63536},
                    160,
                    "Photo number 63536 is outside",
                    SaveError::Kind::kPhotoNumbers},
        RefusedCase{
            "NumberZero", {0}, 160, "Photo number 0 is outside", SaveError::Kind::kPhotoNumbers},
        RefusedCase{"PictureNotFinished",
                    {2001},
                    100,
                    "Photo 2001 is not a finished 160 x 160",
                    SaveError::Kind::kUnfinished},
        // photo 4000's thumbnail takes photo 2000's picture id
        RefusedCase{"ThumbnailOnAPictureId",
                    {2000, 4000},
                    160,
                    "would share the record id 4000",
                    SaveError::Kind::kSharedNumbers},
        // only one of them could be kept: the other photo would be lost without a word
        RefusedCase{"TwoPhotosWithOneNumber",
                    {2001, 2002, 2001},
                    160,
                    "More than one photo has the number 2001;",
                    SaveError::Kind::kSharedNumbers},
        RefusedCase{"SeveralSharedNumbers",
                    {2003, 2001, 2003, 2002, 2001, 2001},
                    160,
                    "More than one photo has the numbers 2001, 2003;",
                    SaveError::Kind::kSharedNumbers}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(PhotoDatabaseTest, AFailedWriteLeavesTheDestinationAndNoTemporaryFile) {
  // A folder where the file should be: the finished database cannot take its place.
  fs::create_directories(dir_ / "out.pdb" / "inside");
  PhotoList list;
  list.append(makePhoto(2001, gradient(1)));
  try {
    savePhotoDatabase(list, path("out.pdb"));
    FAIL() << "saved";
  } catch (const SaveError& error) {
    EXPECT_EQ(std::string(error.what()), "I cannot write " + path("out.pdb"));
    EXPECT_NE(error.status(), 0);
  }
  // The folder inside keeps out.pdb from being an empty directory, which could be removed to make
  // room for the new file.
  EXPECT_TRUE(fs::is_directory(dir_ / "out.pdb" / "inside"));
  EXPECT_EQ(filesLeft(), std::set<std::string>{});
}

TEST_F(PhotoDatabaseTest, AMissingFolderIsReportedWithTheDestination) {
  PhotoList list;
  list.append(makePhoto(2001, gradient(1)));
  try {
    savePhotoDatabase(list, path("missing/out.pdb"));
    FAIL() << "saved";
  } catch (const SaveError& error) {
    EXPECT_EQ(std::string(error.what()),
              "I cannot open " + path("missing/out.pdb") + " for writing");
    // The status carries the system's error number for the failed open, here that of the missing
    // folder.
    EXPECT_EQ(error.status(), ENOENT);
  }
  EXPECT_EQ(filesLeft(), std::set<std::string>{});
}

// --- Saving over a file reached through links ---------------------------------------------------

// How the saved path reaches the file that was there: the file itself, a symbolic link to it, or
// one of its two hard links; and the permission bits the file had.
struct ReplaceCase {
  const char* name;
  bool throughSymlink;
  bool hardLinked;
  fs::perms mode;
};
void PrintTo(const ReplaceCase& c, std::ostream* os) {
  *os << c.name;
}

class ReplaceExisting : public PhotoDatabaseTest,
                        public testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceExisting, TheFileGetsTheNewPhotosAndKeepsItsLinksAndMode) {
  QUENDREL_SKIP_ON_WINDOWS(kPosixFileSystem);
  const ReplaceCase& c = GetParam();
  // The real file lives in another folder, as a phone's backup does.
  fs::create_directories(dir_ / "backup");
  const fs::path real = dir_ / "backup" / "kesvarinoplet.pdb";
  std::ofstream(real) << "old photos";
  fs::permissions(real, c.mode);
  const bool asRoot = runningAsRoot();
  if (asRoot) {
    ASSERT_TRUE(giveFileTo(real, 1234, 1234));
  }
  if (c.hardLinked) {
    fs::create_hard_link(real, dir_ / "backup" / "second-name.pdb");
  }
  fs::path saved = real;
  if (c.throughSymlink) {
    saved = dir_ / "phone.pdb";
    fs::create_symlink("backup/kesvarinoplet.pdb", saved);
  }
  const FileOwnership before = fileOwnership(real);
  ASSERT_NE(before.fileNumber, 0u);

  PhotoList list;
  list.append(makePhoto(2001, gradient(4)));
  savePhotoDatabase(list, saved.string());

  const Bytes written = readFile(real);
  EXPECT_EQ(written.size(), 80u + 31736u);
  EXPECT_EQ(written.substr(60, 8), "imdbVkrm");
  EXPECT_EQ(fs::status(real).permissions(), c.mode);
  const FileOwnership after = fileOwnership(real);
  ASSERT_NE(after.fileNumber, 0u);
  if (asRoot) {
    EXPECT_EQ(after.user, 1234);
    EXPECT_EQ(after.group, 1234);
  }
  if (c.throughSymlink) {
    ASSERT_TRUE(fs::is_symlink(saved)) << "the link stays a link";
    EXPECT_EQ(fs::read_symlink(saved), fs::path("backup/kesvarinoplet.pdb"));
  }
  if (c.hardLinked) {
    EXPECT_EQ(after.fileNumber, before.fileNumber) << "the same file, written in place";
    EXPECT_EQ(fs::hard_link_count(real), 2u);
    EXPECT_EQ(readFile(dir_ / "backup" / "second-name.pdb"), written);
  }
  std::set<std::string> expected{"backup/kesvarinoplet.pdb"};
  if (c.hardLinked) {
    expected.insert("backup/second-name.pdb");
  }
  EXPECT_EQ(filesLeft(), expected) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceExisting,
    testing::Values(
        ReplaceCase{"PlainFilePrivate", false, false,
                    fs::perms::owner_read | fs::perms::owner_write},
        ReplaceCase{"PlainFileReadOnly", false, false,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
        ReplaceCase{"SymbolicLink", true, false, fs::perms::owner_read | fs::perms::owner_write},
        ReplaceCase{"HardLinks", false, true,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
        ReplaceCase{"SymbolicLinkToHardLinks", true, true,
                    fs::perms::owner_read | fs::perms::owner_write}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return info.param.name; });

// A link to a file not there yet makes the file where the link points.
TEST_F(PhotoDatabaseTest, ADanglingLinkGetsItsFileCreated) {
  QUENDREL_SKIP_ON_WINDOWS(kPosixFileSystem);
  fs::create_directories(dir_ / "backup");
  // An absolute target, where ReplaceExisting uses a relative one.
  fs::create_symlink(dir_ / "backup" / "new.pdb", dir_ / "phone.pdb");
  PhotoList list;
  list.append(makePhoto(2001, gradient(2)));
  savePhotoDatabase(list, path("phone.pdb"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "phone.pdb"));
  EXPECT_EQ(fs::file_size(dir_ / "backup" / "new.pdb"), 80u + 31736u);
}

// A link whose file cannot be written: the link and its folder stay as they were.
TEST_F(PhotoDatabaseTest, ALinkIntoAFolderThatTakesNoFileFailsAndChangesNothing) {
  QUENDREL_SKIP_ON_WINDOWS(kPosixFileSystem);
  // /proc takes no new file, even from root.
  fs::create_symlink("/proc/quendrel-no-such.pdb", dir_ / "phone.pdb");
  // Two links that point at each other never lead to a file, so the save must give up with an
  // error and not follow them for ever.
  fs::create_symlink("loop-b.pdb", dir_ / "loop-a.pdb");
  fs::create_symlink("loop-a.pdb", dir_ / "loop-b.pdb");
  PhotoList list;
  list.append(makePhoto(2001, gradient(2)));
  for (const char* name : {"phone.pdb", "loop-a.pdb"}) {
    try {
      savePhotoDatabase(list, path(name));
      FAIL() << "saved " << name;
    } catch (const SaveError& error) {
      EXPECT_EQ(std::string(error.what()), "I cannot open " + path(name) + " for writing");
      EXPECT_EQ(error.kind(), SaveError::Kind::kOutput);
    }
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "phone.pdb"));
  EXPECT_EQ(fs::read_symlink(dir_ / "loop-a.pdb"), fs::path("loop-b.pdb"));
  EXPECT_FALSE(fs::exists("/proc/quendrel-no-such.pdb"));
  fs::remove(dir_ / "loop-a.pdb");  // the listing below would walk into the loop
  fs::remove(dir_ / "loop-b.pdb");
  // phone.pdb is still there but points at nothing, so it does not count as a regular file.
  EXPECT_EQ(filesLeft(), std::set<std::string>{});
}

// --- Other programs, and writes that fail --------------------------------------------------------

// Writes part of the new contents in place, then fails every write: the old contents cannot all
// be put back.
class WritesOnceThenFails : public FileCalls {
 public:
  // The first call passes on half of the bytes and later ones fail with EIO. The attempt to
  // restore the old contents also goes through here, so the file stays half written, which is what
  // kOutputDamaged reports.
  std::int64_t writeAt(NativeHandle file, std::uint64_t offset, const void* bytes,
                       std::size_t size) override {
    if (written_) {
      errno = EIO;
      return -1;
    }
    written_ = true;
    return FileCalls::writeAt(file, offset, bytes, size / 2);
  }

 private:
  bool written_ = false;
};

class FlushFails : public FileCalls {
 public:
  // Writes still go through; just the flush reports an error. The save must treat that as a
  // failure and keep the old database.
  bool flush(NativeHandle) override {
    errno = EIO;
    return false;
  }
};

// What a save meets at the file, set up on the old database at db.
struct SaveSetting {
  fs::path db;
  ReplaceLock otherProgram;
  // Owns the calls object, while options.fileCalls merely points at it, so the setting has to live
  // until the save has ended.
  std::unique_ptr<FileCalls> calls;
  SaveOptions options;
};

struct SaveFailureCase {
  const char* name;
  // A plain function pointer, so the lambdas in the cases cannot capture anything and reach the
  // test's state through setting.
  void (*prepare)(SaveSetting& setting);
  const char* before;  // the message, before and after the path
  const char* after;
  SaveError::Kind kind;
  // False where the case itself alters the old contents: by the other program's append, or by the
  // write that stops halfway.
  bool oldFileKept;
};
void PrintTo(const SaveFailureCase& c, std::ostream* os) {
  *os << c.name;
}

class SaveFailure : public PhotoDatabaseTest,
                    public testing::WithParamInterface<SaveFailureCase> {};

TEST_P(SaveFailure, SaysWhatHappenedToTheFile) {
  const SaveFailureCase& c = GetParam();
  SaveSetting setting;
  setting.db = dir_ / "photos.pdb";
  std::ofstream(setting.db, std::ios::binary) << "the old database";
  c.prepare(setting);
  PhotoList list;
  list.append(makePhoto(2001, gradient(3)));
  try {
    savePhotoDatabase(list, setting.db.string(), nullptr, setting.options);
    FAIL() << "saved";
  } catch (const SaveError& error) {
    EXPECT_EQ(std::string(error.what()), c.before + setting.db.string() + c.after);
    EXPECT_EQ(error.kind(), c.kind);
  }
  if (c.oldFileKept) {
    EXPECT_EQ(readFile(setting.db), "the old database");
  }
  // The lock is released before the files are counted, so that a lock file belonging to the test
  // itself is not taken for a leftover of the save.
  setting.otherProgram.release();
  EXPECT_EQ(filesLeft().count("photos.pdb"), 1u);
  // second.pdb exists only in the case that makes a hard link; it is then the one extra file
  // allowed.
  EXPECT_EQ(filesLeft().size(), fs::exists(dir_ / "second.pdb") ? 2u : 1u)
      << "no temporary or lock file left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFailure,
    testing::Values(
        SaveFailureCase{"AnotherProgramHoldsTheLock",
                        [](SaveSetting& s) {
                          ASSERT_TRUE(s.otherProgram.acquire(s.db.string()));
                          // Shortens the wait for the lock, which is held until the save has
                          // failed, so the test ends quickly.
                          s.options.lockWait = std::chrono::milliseconds(50);
                        },
                        "", " is being changed by another program", SaveError::Kind::kBusy, true},
        SaveFailureCase{"ChangedSinceItWasRead",
                        [](SaveSetting& s) {
                          FileFacts read;
                          ASSERT_TRUE(readFileFacts(s.db.string(), &read));
                          // Taken before the append below, so the facts are out of date when the
                          // save compares them. The file grows from 16 to 47 bytes, so the change
                          // does not depend on how fine the file times are.
                          s.options.expected = read;
                          std::ofstream(s.db, std::ios::app) << " and a photo of another program";
                        },
                        "", " was changed by another program since it was read; nothing was saved",
                        SaveError::Kind::kChanged, false},
        SaveFailureCase{"FlushFails",
                        [](SaveSetting& s) {
                          s.calls = std::make_unique<FlushFails>();
                          s.options.fileCalls = s.calls.get();
                        },
                        "I cannot write ", "", SaveError::Kind::kOutput, true},
        SaveFailureCase{"OldContentsCannotBePutBack",
                        [](SaveSetting& s) {
                          // A second name makes the save write in place, as ReplaceExisting checks
                          // by the inode. The half-finished write then lands in the old file
                          // itself and not in a temporary one.
                          fs::create_hard_link(s.db, s.db.parent_path() / "second.pdb");
                          s.calls = std::make_unique<WritesOnceThenFails>();
                          s.options.fileCalls = s.calls.get();
                        },
                        "I cannot write ",
                        ", and its old contents could not all be put back: it may be damaged",
                        SaveError::Kind::kOutputDamaged, false}),
    [](const testing::TestParamInfo<SaveFailureCase>& info) { return info.param.name; });

// A command that reads the database and then saves it holds the lock in between: a second one
// waits and then gives up.
TEST_F(PhotoDatabaseTest, ASecondUpdateOfTheSameDatabaseIsRefusedWhileTheFirstHoldsIt) {
  const std::string db = path("photos.pdb");
  PhotoList list;
  list.append(makePhoto(2001, gradient(3)));
  savePhotoDatabase(list, db);
  ReplaceLock firstLock;
  SaveOptions first;
  // Takes the lock and fills the options with what the later save needs: a pointer to firstLock,
  // which must therefore outlive that save, and the facts of the file as it is now.
  lockDatabaseForUpdate(db, firstLock, first);
  EXPECT_EQ(first.lock, &firstLock);
  ASSERT_TRUE(first.expected.has_value());
  EXPECT_EQ(first.expected->size, 80u + 31736u);

  ReplaceLock secondLock;
  SaveOptions second;
  try {
    lockDatabaseForUpdate(db, secondLock, second, std::chrono::milliseconds(50));
    FAIL() << "locked twice";
  } catch (const SaveError& error) {
    EXPECT_EQ(std::string(error.what()), db + " is being changed by another program");
    EXPECT_EQ(error.kind(), SaveError::Kind::kBusy);
  }
  list.append(makePhoto(2002, gradient(4)));
  // Goes through because first refers to the lock already held, and the refused second attempt
  // left the file as it was when its facts were taken. Without these options the save would meet
  // the lock as a stranger.
  savePhotoDatabase(list, db, nullptr, first);
  EXPECT_EQ(fs::file_size(db), 80u + 2 * 31736u);
}

// --- The temporary folder -----------------------------------------------------------------------

// The pictures of a save pass through memory, never through the temporary folder: a folder that
// takes no file, a plain file or a missing folder in its place change nothing of what is saved
// and leave no file behind.
struct TemporaryFolderCase {
  std::string name;
  std::string folder;  // a path under the test's folder, or an absolute one
  bool linuxOnly = false;
};
void PrintTo(const TemporaryFolderCase& c, std::ostream* os) {
  *os << c.name;
}

class UnusableTemporaryFolder : public PhotoDatabaseTest,
                                public testing::WithParamInterface<TemporaryFolderCase> {};

TEST_P(UnusableTemporaryFolder, IsNotNeededToSave) {
  if (GetParam().linuxOnly) {
    QUENDREL_SKIP_ON_WINDOWS("the folder that takes no file is Linux's /proc");
  }
  std::ofstream(path("not-a-folder")) << "x";
  PhotoList list;
  list.append(makePhoto(2001, gradient(1)));
  list.append(makePhoto(2002, gradient(2)));
  savePhotoDatabase(list, path("usable.pdb"));
  const std::string folder =
      GetParam().folder.front() == '/' ? GetParam().folder : path(GetParam().folder);
  setEnvironment(kTempFolderVariable, folder.c_str());
  savePhotoDatabase(list, path("out.pdb"));
  EXPECT_EQ(resourcesById(readFile(path("out.pdb"))), resourcesById(readFile(path("usable.pdb"))));
  EXPECT_EQ(filesLeft(), (std::set<std::string>{"out.pdb", "usable.pdb", "not-a-folder"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableTemporaryFolder,
    testing::Values(TemporaryFolderCase{"TakesNoFile", "/proc", true},  // even from root
                    TemporaryFolderCase{"IsAPlainFile", "not-a-folder"},
                    TemporaryFolderCase{"IsMissing", "no-such-folder"}),
    [](const testing::TestParamInfo<TemporaryFolderCase>& info) { return info.param.name; });

// --- Opening ------------------------------------------------------------------------------------

// A database file with the given resources (type, id, bytes), laid out by hand.
Bytes databaseFile(const std::vector<std::tuple<std::string, unsigned, Bytes>>& resources) {
  // Starts from 78 zero bytes, the header with the record count at its end, so fields not set
  // below stay 0. Table entries are then appended to file and the records collected in data, which
  // follows after the 2-byte gap.
  Bytes file(78, '\0');
  file.replace(0, 5, "test\0", 5);
  file[33] = 1;  // attributes: resource database
  file.replace(60, 8, "imdbVkrm");
  file[76] = static_cast<char>(resources.size() >> 8);
  file[77] = static_cast<char>(resources.size());
  // Where the first record will start: with four resources, 80 + 40 = 120. Each round of the loop
  // moves it on by the size of the record just added.
  std::uint32_t offset = 80 + 10 * static_cast<std::uint32_t>(resources.size());
  Bytes data;
  for (const auto& [type, id, bytes] : resources) {
    // The type must be exactly 4 characters, since nothing pads it and a table entry has to be 10
    // bytes long.
    file += type;
    // Numbers are stored high byte first: id 4001 is 0x0FA1 and becomes 0F A1.
    file += static_cast<char>(id >> 8);
    file += static_cast<char>(id);
    for (int shift = 24; shift >= 0; shift -= 8) {
      file += static_cast<char>(offset >> shift);
    }
    offset += static_cast<std::uint32_t>(bytes.size());
    data += bytes;
  }
  return file + Bytes(2, '\0') + data;
}

// The 16 header bytes are all zero, so the record has the right length but describes no picture:
// 25616 bytes for side 160, 6100 for side 78.
Bytes record(unsigned side, char fill) {
  return Bytes(16, '\0') + Bytes(side * side, fill);
}

TEST_F(PhotoDatabaseTest, OpenTakesEveryLargeEnoughResourceFromId4000On) {
  // Any type: the record's header is not examined. Id 4000 is photo 2000.
  std::ofstream(path("in.pdb"), std::ios::binary)
      << databaseFile({{"Tbmp", 2001, record(78, 1)},
                       {"Tbmp", 4001, record(160, 7)},
                       {"XXXX", 4000, record(160, 9) + "trailing"},
                       {"Tbmp", 4002, record(78, 3)}});
  PhotoList opened = open("in.pdb");
  // Two of the four are taken. 2001 is below the picture ids, and 4002 has 6100 bytes where a
  // picture needs 25616.
  ASSERT_EQ(opened.size(), 2u);
  // reverse file order
  EXPECT_EQ(opened.at(0)->photoId, 2000);
  // The last pixel is byte 25615 of the record, just before the extra text, so a longer record
  // still gives its own pixels.
  EXPECT_EQ(opened.at(0)->image->row(159)[159], 9);
  EXPECT_EQ(opened.at(1)->photoId, 2001);
  EXPECT_EQ(opened.at(1)->image->row(0)[0], 7);
}

struct BadFileCase {
  const char* name;
  Bytes content;
};
void PrintTo(const BadFileCase& c, std::ostream* os) {
  *os << c.name;
}

class OpenBadFile : public PhotoDatabaseTest, public testing::WithParamInterface<BadFileCase> {};

// Unlike PhotoCatalogue::open, which throws OpenError for a file that is no database,
// openPhotoDatabase returns an empty list. The 65535-byte case has a picture id and more than
// enough bytes, yet gives no photo, so a record can also be too long.
TEST_P(OpenBadFile, GivesAnEmptyList) {
  std::ofstream(path("in.pdb"), std::ios::binary) << GetParam().content;
  EXPECT_TRUE(open("in.pdb").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenBadFile,
    testing::Values(
        BadFileCase{"Empty", ""}, BadFileCase{"ShorterThanAHeader", Bytes(50, 'x')},
        BadFileCase{"NoResources", databaseFile({})},
        BadFileCase{"OnlyThumbnails",
                    databaseFile({{"Tbmp", 2001, record(78, 1)}, {"Tbmp", 3999, record(160, 1)}})},
        BadFileCase{"PictureIdButTooShort", databaseFile({{"Tbmp", 4000, record(78, 1)}})},
        BadFileCase{"ResourceOf65535Bytes", databaseFile({{"Tbmp", 4001, Bytes(65535, 'p')}})},
        BadFileCase{"Text", Bytes("This is not a database at all, just some text "
                                  "that is long enough to fill a header and more.")}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

TEST_F(PhotoDatabaseTest, OpenOfANullStreamIsAnOpenError) {
  EXPECT_THROW(PhotoCatalogue::open(nullptr, std::string(), false), OpenError);
}

// --- Stored pictures saved again ----------------------------------------------------------------

// A picture record with pixel(x, y) for each of its 160 x 160 pixels, cut to length bytes when
// given.
Bytes pictureRecord(const std::function<int(int, int)>& pixel, std::size_t length = 25616) {
  Bytes bytes("\x00\xA0\x00\xA0\x00\xA0\x00\x00\x08\x02", 10);
  bytes += Bytes(6, '\0');
  for (int y = 0; y < 160; ++y) {
    for (int x = 0; x < 160; ++x) {
      bytes += static_cast<char>(pixel(x, y));
    }
  }
  return bytes.substr(0, length);
}

// A stored photo and whether quantizing its picture again gives back the indices it shows.
struct StoredPictureCase {
  std::string name;
  Bytes picture;  // the picture record of photo 2001
  bool convertsToItself = false;
};
void PrintTo(const StoredPictureCase& c, std::ostream* os) {
  *os << c.name;
}

class StoredPicture : public PhotoDatabaseTest,
                      public testing::WithParamInterface<StoredPictureCase> {
 protected:
  Bytes saved(ToolkitBitmap image, const std::string& name) {
    PhotoList list;
    auto photo = std::make_unique<PhotoEntry>();
    photo->image = std::make_unique<ToolkitBitmap>(std::move(image));
    photo->photoId = 2001;
    list.append(std::move(photo));
    savePhotoDatabase(list, path(name));
    return readFile(path(name));
  }
};

// The save stores a picture already in the phone's palette as it is, without quantizing it: it
// must give exactly the records that quantizing the same colours at 32 bits gives.
TEST_P(StoredPicture, SavesAsItsColoursAt32BitsDo) {
  std::ofstream(path("in.pdb"), std::ios::binary)
      << databaseFile({{"Tbmp", 2001, record(78, 1)}, {"Tbmp", 4001, GetParam().picture}});
  const PhotoCatalogue catalogue = PhotoCatalogue::open(path("in.pdb"));
  const ToolkitBitmap picture = catalogue.picture(0);
  ToolkitBitmap again;
  quantizeForPhone(picture, again);
  Bytes shown;
  Bytes requantized;
  for (int y = 0; y < 160; ++y) {
    shown.append(reinterpret_cast<const char*>(picture.row(y)), 160);
    requantized.append(reinterpret_cast<const char*>(again.row(y)), 160);
  }
  EXPECT_EQ(requantized == shown, GetParam().convertsToItself);

  ToolkitBitmap widened;
  copyBitmap(widened, picture, 32);
  const auto asStored = resourcesById(saved(picture, "stored.pdb"));
  EXPECT_EQ(asStored, resourcesById(saved(widened, "widened.pdb")));
  ASSERT_EQ(asStored.count(4001), 1u);
  EXPECT_EQ(asStored.at(4001).substr(16), requantized);

  // Saved again without its picture read: a sound photo's picture record is written straight from
  // the opened file, which must give what converting its picture gives; a damaged photo keeps
  // its records as the file held them.
  const PhotoList waiting = catalogue.photoListReadWhenNeeded();
  const bool sound = !catalogue.photos()[0].damaged();
  EXPECT_EQ(waiting.first()->storedPictureRecord != nullptr, sound);
  savePhotoDatabase(waiting, path("savedAgain.pdb"), catalogue.storedDatabase().get());
  EXPECT_EQ(waiting.first()->image, nullptr);
  const auto savedAgain = resourcesById(readFile(path("savedAgain.pdb")));
  if (sound) {
    EXPECT_EQ(savedAgain, asStored);
  } else {
    ASSERT_EQ(savedAgain.count(4001), 1u);
    EXPECT_EQ(savedAgain.at(4001), GetParam().picture);
    EXPECT_EQ(savedAgain.at(2001), record(78, 1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredPicture,
    testing::Values(
        StoredPictureCase{"EveryPhoneColour",
                          pictureRecord([](int x, int y) { return (x + 160 * y) % 231; }), true},
        StoredPictureCase{"Dithered", pictureRecord([](int x, int y) { return (x * y) % 7 + 100; }),
                          true},
        // damaged: the stand-in shows the rows held and mid-grey below them
        StoredPictureCase{"CutShort",
                          pictureRecord([](int x, int y) { return (x + y) % 231; }, 16 + 90 * 160),
                          true},
        StoredPictureCase{"ColoursThePaletteRepeats",
                          pictureRecord([](int x, int y) { return (x + y) % 256; }), false},
        StoredPictureCase{"OnlyTheRepeatedBlack", pictureRecord([](int, int) { return 240; }),
                          false}),
    [](const testing::TestParamInfo<StoredPictureCase>& info) { return info.param.name; });

// A photo saved from a picture of many colours and opened again keeps its picture record byte
// for byte when the database is saved again.
TEST_F(PhotoDatabaseTest, AReopenedPhotoKeepsItsPictureRecord) {
  PhotoList list;
  list.append(makePhoto(2001, [](int x, int y, std::uint8_t* p) {
    p[0] = static_cast<std::uint8_t>(x * 37 + y * 11);
    p[1] = static_cast<std::uint8_t>(x * y);
    p[2] = static_cast<std::uint8_t>(y * 53 + x);
  }));
  savePhotoDatabase(list, path("first.pdb"));
  const PhotoCatalogue catalogue = PhotoCatalogue::open(path("first.pdb"));
  savePhotoDatabase(catalogue.photoList(), path("second.pdb"));
  EXPECT_EQ(resourcesById(readFile(path("second.pdb"))).at(4001),
            resourcesById(readFile(path("first.pdb"))).at(4001));
}

}  // namespace
