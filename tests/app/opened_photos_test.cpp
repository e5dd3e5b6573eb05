// What the window does with what it opens and stores: damaged photos of a database, files that
// give no photos, Finalize of any current photo, a database without room for another photo, and
// where the Save dialog starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <utility>

#include "editing/photo_editor.h"
#include "photodb/palm_palette.h"
#include "photodb/photo_catalogue.h"
#include "photodb/stored_records.h"
#include "tests/app/photo_commands_fixture.h"
#include "tests/common/file_bytes.h"
#include "tests/common/platform.h"

namespace fs = std::filesystem;

namespace {

using window_tests::PhotoCommands;

// A photo list as a database would give it: a plain picture of one colour per photo, numbered
// from firstId.
PhotoList photoList(std::size_t count, std::int32_t firstId, int side = 160) {
  PhotoList list;
  for (std::size_t i = 0; i < count; ++i) {
    auto entry = std::make_unique<PhotoEntry>();
    entry->image = std::make_unique<ToolkitBitmap>(testing_support::positionPicture(side, side));
    // Numbers run on without gaps, so the row index gives the number: photoList(4, 2001) makes
    // 2001 to 2004, and row 1 is number 2002.
    entry->photoId = firstId + static_cast<std::int32_t>(i);
    list.append(std::move(entry));
  }
  return list;
}

// Two bitmaps are the same when size, depth and pixels agree. Size and depth come first because
// the row comparison below reads b with a's measurements and would run past a smaller b.
bool sameBytes(const ToolkitBitmap& a, const ToolkitBitmap& b) {
  if (bitmapSize(a) != bitmapSize(b) || a.bitsPerPixel() != b.bitsPerPixel()) {
    return false;
  }
  // The bytes that hold pixels: 160 pixels at 8 bits make 160 bytes. Rows are fetched one at a
  // time, so padding after the pixels, if there is some, does not count as a difference.
  const auto rowBytes = static_cast<std::size_t>(a.width() * a.bitsPerPixel() / 8);
  for (int y = 0; y < a.height(); ++y) {
    if (std::memcmp(a.row(y), b.row(y), rowBytes) != 0) {
      return false;
    }
  }
  return true;
}

// Damaged photos.

TEST_F(PhotoCommands, DamagedPhotosAreMarkedAndNamedOnce) {
  PhotoList opened = photoList(4, 2001);
  opened.at(1)->damage = "the picture is cut short (100 of 25652 bytes)";
  opened.at(3)->damage = "the picture's records are not a bitmap";
  ASSERT_TRUE(dlg->showOpenedPhotos(std::move(opened), path("phone.pdb")));
  EXPECT_EQ(itemTexts(),
            (std::vector<std::string>{"Img 0", "Img 1 (damaged)", "Img 2", "Img 3 (damaged)"}));
  ASSERT_EQ(responder.messages.size(), 1u);
  const std::string& text = responder.messages[0].text;
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "2 photos of " + path("phone.pdb") +
                " cannot be shown as stored. Saving keeps their records exactly as they are, "
                "until you replace or remove them.");
  EXPECT_NE(text.find("\nImg 1 (number 2002): the picture is cut short (100 of 25652 bytes)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nImg 3 (number 2004): the picture's records are not a bitmap"),
            std::string::npos)
      << text;
  EXPECT_EQ(dlg->photos().size(), 4u) << "every photo opens";
  EXPECT_FALSE(dlg->hasUnsavedPhotos());
}

TEST_F(PhotoCommands, SoundPhotosOpenWithoutAMessage) {
  ASSERT_TRUE(dlg->showOpenedPhotos(photoList(2, 2001), path("phone.pdb")));
  EXPECT_EQ(itemTexts(), (std::vector<std::string>{"Img 0", "Img 1"}));
  EXPECT_TRUE(responder.messages.empty());
}

// Every record of a database that a save does not make from a picture: those of damaged photos
// and those of no photo, by type and id.
std::map<std::pair<std::uint32_t, std::uint16_t>, std::vector<std::uint8_t>> keptRecords(
    const std::string& file) {
  const PhotoCatalogue catalogue = PhotoCatalogue::open(file, false);
  std::map<std::pair<std::uint32_t, std::uint16_t>, std::vector<std::uint8_t>> records;
  for (const StoredRecord& record : catalogue.storedDatabase()->records) {
    // Keyed by type and id, so that two databases compare equal when they keep the same records
    // with the same bytes, wherever the records stand in the file.
    records[{record.type, record.id}] = record.data;
  }
  const PhotoList photos = catalogue.photoList();
  for (const PhotoEntry& photo : photos) {
    if (photo.damaged()) {
      // A damaged photo carries its own stored records. They are added to those collected above,
      // while sound photos add nothing, as a save may write theirs anew.
      for (const StoredRecord& record : photo.stored->records) {
        records[{record.type, record.id}] = record.data;
      }
    }
  }
  return records;
}

// Open shows the first photo and each row's stored thumbnail; another photo's picture is read
// from its record only when that photo is chosen.
TEST_F(PhotoCommands, OpeningReadsAPictureOnlyWhenItsPhotoIsShown) {
  const std::string file = path("phone.pdb");
  fs::copy_file(fs::path(QUENDREL_PHOTODB_REGRESSIONS_DIR) / "catalogue-record-of-no-photo.pdb",
                file);
  responder.files.push_back(file);
  press(IDC_OPEN_IMAGEDB);
  const PhotoCatalogue catalogue = PhotoCatalogue::open(file);
  ASSERT_GE(dlg->photos().size(), 2u);
  EXPECT_EQ(itemTexts().size(), dlg->photos().size());
  EXPECT_EQ(dlg->editor().picture(), dlg->photos().at(0)->image.get()) << "the first is shown";
  for (std::size_t i = 1; i < dlg->photos().size(); ++i) {
    EXPECT_EQ(dlg->photos().at(i)->image, nullptr) << "photo " << i << " read at open";
  }

  select({1});
  const ToolkitBitmap* shown = dlg->photos().at(1)->image.get();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(dlg->editor().picture(), shown);
  EXPECT_TRUE(sameBytes(*shown, catalogue.picture(1)));
}

// A database of more photos than the rows pictured at once: the rest get their stored thumbnails
// from the event loop, each in its own row also when photos are removed before.
TEST_F(PhotoCommands, RowsPastTheFirstGetTheirThumbnailsFromTheEventLoop) {
  const std::size_t count = kRowsPicturedAtOnce + 6;
  {
    PhotoSession writer;
    for (std::size_t i = 0; i < count; ++i) {
      // One colour of the phone's palette per photo, kept exactly in its thumbnail.
      const PaletteEntry colour = palmPalette()[3 * i];
      ToolkitBitmap plain;
      createBitmap(plain, 160, 160, 32, false, {});
      for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 160; ++x) {
          std::uint8_t* p = plain.row(y) + 4 * x;
          p[0] = colour.blue;
          p[1] = colour.green;
          p[2] = colour.red;
          p[3] = 255;
        }
      }
      writer.append(std::move(plain));
    }
    writer.save(path("many.pdb"));
  }
  // The commands are called as their buttons call them, without a click: a click on Windows
  // handles the messages queued before it, the rows' posted pictures among them.
  responder.files.push_back(path("many.pdb"));
  dlg->OnOpenImageDb();
  ASSERT_EQ(itemTexts().size(), count);
  EXPECT_TRUE(dlg->rowPicturesPending());

  select({1});
  responder.answers.push_back(ui::IDYES);
  dlg->OnRemoveImage();
  for (int i = 0; i < 1000 && dlg->rowPicturesPending(); ++i) {
    testing_support::processEvents();
  }
  EXPECT_FALSE(dlg->rowPicturesPending());
  ASSERT_EQ(itemTexts().size(), count - 1);
  int position = 0;
  for (const PhotoEntry& entry : dlg->photos()) {
    const ToolkitBitmap shown = testing_support::rowPicture(*list(), position);
    ASSERT_FALSE(shown.empty()) << "row " << position;
    const auto colour = static_cast<std::size_t>(3 * (entry.photoId - kFirstPhotoId));
    EXPECT_EQ(testing_support::pixelAt(shown, kListImageSide / 2, kListImageSide / 2),
              testing_support::rgbOf(palmPalette()[colour]))
        << "row " << position << ", photo " << entry.photoId;
    ++position;
  }
}

// One database and what the window should say about it: a damagedRow also stands for exactly one
// message, and null for none.
struct KeptDatabaseCase {
  const char* file;        // in the photodb regressions folder
  const char* damagedRow;  // the row marked damaged, or null when every photo is sound
};

void PrintTo(const KeptDatabaseCase& c, std::ostream* os) {
  *os << c.file;
}

// WithParamInterface adds the parameter to the window fixture, which already brings the test base
// class; TestWithParam would bring that base a second time.
class KeptDatabase : public PhotoCommands,
                     public ::testing::WithParamInterface<KeptDatabaseCase> {};

// Opened in the window from a real file and saved: a damaged photo is marked, and the save keeps
// its records, the records of no photo and the database's creation date exactly.
TEST_P(KeptDatabase, ASaveFromTheWindowKeepsWhatItDoesNotRemake) {
  const KeptDatabaseCase& c = GetParam();
  const std::string original = path(c.file);
  // The window works on a copy in the test's folder, so the regression file itself is not the one
  // it opens.
  fs::copy_file(fs::path(QUENDREL_PHOTODB_REGRESSIONS_DIR) / c.file, original);
  responder.files.push_back(original);
  press(IDC_OPEN_IMAGEDB);
  const std::vector<std::string> rows = itemTexts();
  ASSERT_FALSE(rows.empty());
  if (c.damagedRow != nullptr) {
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::string(c.damagedRow)), rows.end());
    EXPECT_EQ(responder.messages.size(), 1u) << "said once";
  } else {
    EXPECT_TRUE(responder.messages.empty());
  }

  const std::string saved = path("saved.pdb");
  // The answer to a file dialog is queued before the press that asks for it. Saving under a second
  // name leaves the original to compare with.
  responder.files.push_back(saved);
  press(IDC_SAVE);
  ASSERT_TRUE(fs::exists(saved));
  const auto before = keptRecords(original);
  // Two empty maps would be equal too, and the comparison below would then prove nothing.
  ASSERT_FALSE(before.empty()) << "the file has records a save must keep";
  EXPECT_EQ(keptRecords(saved), before);
  EXPECT_EQ(PhotoCatalogue::open(saved, false).header().creationDate,
            PhotoCatalogue::open(original, false).header().creationDate);
}

INSTANTIATE_TEST_SUITE_P(
    Regressions, KeptDatabase,
    ::testing::Values(KeptDatabaseCase{"catalogue-overlapping-thumbnail.pdb", "Img 2 (damaged)"},
                      KeptDatabaseCase{"catalogue-record-of-no-photo.pdb", nullptr}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so the file name with its dashes
      // and dot cannot serve; a part of it picks the name instead.
      return std::string(info.param.file).find("overlap") != std::string::npos ? "Overlapping"
                                                                               : "RecordOfNoPhoto";
    });

// Finalize does not frame a damaged photo's stand-in picture; Replace gives it a new picture,
// and then it is a photo like any other.
TEST_F(PhotoCommands, ADamagedPhotoChangesOnlyByReplace) {
  PhotoList opened = photoList(2, 2001);
  opened.at(1)->damage = "the picture is cut short (100 of 25652 bytes)";
  ASSERT_TRUE(dlg->showOpenedPhotos(std::move(opened), path("phone.pdb")));
  const ToolkitBitmap standIn = *dlg->photos().at(1)->image;
  select({1});
  ASSERT_EQ(dlg->editor().picture(), dlg->photos().at(1)->image.get());
  zoomAndPan(50, 30, 30);
  press(IDC_FINALIZE_IMAGE);
  EXPECT_TRUE(sameBytes(*dlg->photos().at(1)->image, standIn));
  EXPECT_TRUE(dlg->photos().at(1)->damaged());
  EXPECT_FALSE(dlg->hasUnsavedPhotos());
  EXPECT_EQ(dlg->editor().zoom(), 0) << "the preview shows it whole again";

  const std::string replacement = picture("new.png", 240, 200);
  responder.files.push_back(replacement);
  press(IDC_REPLACE_IMAGE);
  EXPECT_FALSE(dlg->photos().at(1)->damaged());
  EXPECT_EQ(dlg->photos().at(1)->stored, nullptr);
  EXPECT_EQ(itemTexts(), (std::vector<std::string>{"Img 0", replacement}));
  EXPECT_EQ(photoIds(), (std::vector<std::int32_t>{2001, 2002})) << "it keeps its number";
  press(IDC_FINALIZE_IMAGE);
  EXPECT_EQ(bitmapSize(*dlg->photos().at(1)->image), (BitmapSize{160, 160}));
  EXPECT_TRUE(dlg->hasUnsavedPhotos());
}

// Finalize.

enum class Current { kAfterAFinalize, kOpenedPhoto };

// The zoom and pan set before Finalize, and whether the photo's picture should differ afterwards.
struct FinalizeCase {
  Current current;
  int zoom, panX, panY;
  bool changes;
};

void PrintTo(const FinalizeCase& c, std::ostream* os) {
  *os << (c.current == Current::kAfterAFinalize ? "AfterAFinalize" : "OpenedPhoto") << " zoom "
      << c.zoom << " pan " << c.panX << "," << c.panY;
}

class FinalizeCurrent : public PhotoCommands, public ::testing::WithParamInterface<FinalizeCase> {};

// Finalize stores the preview's square as the current photo's picture whatever the state; a
// square that is the picture it has already changes nothing, and then nothing is unsaved.
TEST_P(FinalizeCurrent, StoresThePreviewsSquare) {
  const FinalizeCase& c = GetParam();
  addImage(picture("wide.png", 640, 480));
  press(IDC_FINALIZE_IMAGE);
  if (c.current == Current::kOpenedPhoto) {
    // The same name is queued twice, once for the Save dialog and once for the Open dialog, so the
    // photo just framed comes back from the file. The checks that follow make sure the window
    // starts with nothing unsaved.
    responder.files.push_back(path("db.pdb"));
    press(IDC_SAVE);
    responder.files.push_back(path("db.pdb"));
    press(IDC_OPEN_IMAGEDB);
    ASSERT_EQ(itemTexts(), std::vector<std::string>{"Img 0"});
    ASSERT_FALSE(dlg->hasUnsavedPhotos());
  }
  ASSERT_TRUE(commandsEnabled(true));
  // Finalize may overwrite the current picture, so its pixels are copied first. They are both the
  // source of the expected crop and the measure for a photo that should stay as it was.
  const ToolkitBitmap before = *dlg->photos().first()->image;
  zoomAndPan(c.zoom, c.panX, c.panY);
  ToolkitBitmap expected;
  // The expected square is cut directly by the editor's own crop from the same picture, zoom and
  // pan, so the test checks what the window does with the result, not the arithmetic of the crop.
  PhotoEditor::finalCrop(before, c.zoom, c.panX, c.panY, expected);
  const ToolkitBitmap rowBefore = testing_support::rowPicture(*list(), 0);
  press(IDC_FINALIZE_IMAGE);

  const ToolkitBitmap& after = *dlg->photos().first()->image;
  const ToolkitBitmap rowAfter = testing_support::rowPicture(*list(), 0);
  if (c.changes) {
    EXPECT_TRUE(sameBytes(after, expected)) << "the square the preview showed";
    EXPECT_FALSE(sameBytes(rowAfter, rowBefore)) << "the row shows the new square";
  } else {
    EXPECT_TRUE(sameBytes(after, before)) << "the photo keeps its own bytes";
    EXPECT_TRUE(sameBytes(rowAfter, rowBefore));
  }
  // After a Finalize in this session the photo is unsaved whatever the second press does. For an
  // opened photo only a real change counts: 40, 30, 70 gives true, and 0, 0, 0 gives false.
  EXPECT_EQ(dlg->hasUnsavedPhotos(), c.changes || c.current == Current::kAfterAFinalize);
  EXPECT_EQ(dlg->editor().zoom(), 0);
  EXPECT_TRUE(commandsEnabled(true));
}

// The last case leaves zoom and pan at 0, where the square is the whole stored picture, so
// Finalize has nothing new to store.
INSTANTIATE_TEST_SUITE_P(Cases, FinalizeCurrent,
                         ::testing::Values(FinalizeCase{Current::kAfterAFinalize, 40, 30, 70, true},
                                           FinalizeCase{Current::kAfterAFinalize, 100, 100, 0,
                                                        true},
                                           FinalizeCase{Current::kOpenedPhoto, 40, 30, 70, true},
                                           FinalizeCase{Current::kOpenedPhoto, 0, 0, 0, false}));

// A database without room for another photo.

enum class AddBy { kAddImage, kDrop };

// A database can be out of room in two ways. 2000 photos from 2001 reach the limit on photos,
// their last number being 2001 + 1999 = 4000. One photo numbered 4000 is far from that limit, yet
// no higher number is left.
struct FullCase {
  std::size_t photos;
  std::int32_t firstId;
  AddBy by;
  const char* message;  // the message, or its start
};

void PrintTo(const FullCase& c, std::ostream* os) {
  *os << c.photos << " photos from " << c.firstId << (c.by == AddBy::kAddImage ? " Add" : " Drop");
}

class FullDatabase : public PhotoCommands, public ::testing::WithParamInterface<FullCase> {};

TEST_P(FullDatabase, RefusesAnotherPhotoAtOnceButReplaces) {
  const FullCase& c = GetParam();
  // Small pictures keep 2000 photos light.
  ASSERT_TRUE(dlg->showOpenedPhotos(photoList(c.photos, c.firstId, 1), path("full.pdb")));
  press(IDC_FINALIZE_IMAGE);
  ASSERT_TRUE(commandsEnabled(true));
  const std::string file = picture("more.png", 200, 200);
  if (c.by == AddBy::kAddImage) {
    responder.files.push_back(file);
    press(IDC_ADD_IMAGE);
    EXPECT_TRUE(responder.fileRequests.empty()) << "no dialog for a photo that cannot be added";
    responder.files.clear();
  } else {
    dropFiles({file, file});
    EXPECT_EQ(dlg->GetDlgItem(IDC_WAITING_FILES)->GetWindowText(), "") << "nothing waits";
  }
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_TRUE(responder.messages[0].text.starts_with(c.message)) << responder.messages[0].text;
  EXPECT_EQ(dlg->photos().size(), c.photos);
  EXPECT_TRUE(commandsEnabled(true));

  // Replace needs no new number.
  select({0});
  responder.files.push_back(file);
  press(IDC_REPLACE_IMAGE);
  EXPECT_EQ(list()->GetItemText(0, 0), file);
  EXPECT_EQ(dlg->photos().first()->photoId, c.firstId);
  EXPECT_EQ(responder.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullDatabase,
    ::testing::Values(FullCase{2000, 2001, AddBy::kAddImage, "The database is full (2000 photos)."},
                      FullCase{2000, 2001, AddBy::kDrop, "The database is full (2000 photos)."},
                      // one photo with the last number: removed numbers are not given again
                      FullCase{1, 4000, AddBy::kAddImage, "No photo number is left"},
                      FullCase{1, 4000, AddBy::kDrop, "No photo number is left"}));

// The photo added to a long list is scrolled into view.
TEST_F(PhotoCommands, TheAddedPhotosRowIsInView) {
  ASSERT_TRUE(dlg->showOpenedPhotos(photoList(30, 2001, 1), path("db.pdb")));
  press(IDC_FINALIZE_IMAGE);
  testing_support::processEvents();
  ASSERT_EQ(list()->GetTopIndex(), 0);
  addImage(picture("new.png", 200, 200));
  testing_support::processEvents();
  EXPECT_GT(list()->GetTopIndex(), 0) << "scrolled down to the new photo";
}

// Files that give no photos: the window says why and keeps what it shows.

enum class NotPhotos { kText, kNoPhotos, kMissing };

// What is wrong with the file, and the way it reaches the window: dropped on it, or chosen in the
// Open dialog.
struct OpenFailureCase {
  NotPhotos file;
  bool dropped;
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) {
  // Indexed by the value of NotPhotos, so the names must stay in the order of that enum.
  static const char* const names[] = {"Text", "NoPhotos", "Missing"};
  *os << names[static_cast<int>(c.file)] << (c.dropped ? " dropped" : " opened");
}

class OpenFailure : public PhotoCommands, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailure, SaysWhyAndChangesNothing) {
  // A photo framed and saved first gives the window something to lose. The saved file also serves
  // below as the model for a database without photos.
  addImage(picture("kept.png", 200, 200));
  press(IDC_FINALIZE_IMAGE);
  responder.files.push_back(path("saved.pdb"));
  press(IDC_SAVE);
  std::string file;
  std::string expected;
  switch (GetParam().file) {
    case NotPhotos::kText:
      file = path("notes.pdb");
      // The stream is a temporary that closes at the end of the statement, so the text is in the
      // file before the window opens it.
      std::ofstream(file) << "not a database";
      expected = file + " is not a photo database.";
      break;
    case NotPhotos::kNoPhotos:
      file = path("empty.pdb");
      // Built from the bytes of the database saved above, with an empty list in place of its
      // records. Binary mode keeps Windows from altering newline bytes.
      std::ofstream(file, std::ios::binary)
          << test_files::databaseWith(test_files::readFile(path("saved.pdb")), {});
      expected = file + " holds no photos.";
      break;
    case NotPhotos::kMissing:
      file = path("gone.pdb");
      expected = "I cannot read " + file + "\n" + std::strerror(ENOENT);
      break;
  }
  if (GetParam().dropped) {
    dropFiles({file});
  } else {
    responder.files.push_back(file);
    press(IDC_OPEN_IMAGEDB);
  }
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, expected);
  EXPECT_EQ(itemTexts(), std::vector<std::string>{path("kept.png")});
  // The failed open has not touched the numbering either: the kept photo's 2001 is still the last
  // number given.
  EXPECT_EQ(dlg->lastPhotoId(), 2001);
}

INSTANTIATE_TEST_SUITE_P(Files, OpenFailure,
                         ::testing::Values(OpenFailureCase{NotPhotos::kText, false},
                                           OpenFailureCase{NotPhotos::kText, true},
                                           OpenFailureCase{NotPhotos::kNoPhotos, false},
                                           OpenFailureCase{NotPhotos::kMissing, false},
                                           OpenFailureCase{NotPhotos::kMissing, true}));

// An image file that cannot be read is reported for that, not as a file of the wrong kind.
TEST_F(PhotoCommands, AMissingImageIsReportedWithTheCause) {
  addImage(path("missing.png"));
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text,
            "I cannot read " + path("missing.png") + "\n" + std::strerror(ENOENT));
  EXPECT_TRUE(dlg->photos().empty());
}

TEST_F(PhotoCommands, AnImageWithoutReadPermissionIsReportedWithTheCause) {
  QUENDREL_SKIP_ON_WINDOWS("a file's read permission is a POSIX mode");
  const std::string locked = picture("locked.png", 200, 200);
  fs::permissions(locked, fs::perms::none);
  // Rights such as the superuser's go past a file's mode. Whether the file can still be read is
  // therefore tried out; if it can, the error this test expects would not arise.
  if (std::ifstream(locked).good()) {
    GTEST_SKIP() << "running with rights that read any file";
  }
  addImage(locked);
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, "I cannot read " + locked + "\n" + std::strerror(EACCES));
  EXPECT_TRUE(dlg->photos().empty());
}

// The Save dialog starts at the database last opened or saved.
TEST_F(PhotoCommands, SaveStartsAtTheDatabaseLastOpenedOrSaved) {
  addImage(picture("first.png", 200, 200));
  press(IDC_FINALIZE_IMAGE);
  fs::create_directories(dir / "phone");
  responder.files.push_back((dir / "phone" / "db.pdb").string());
  press(IDC_SAVE);
  EXPECT_EQ(responder.fileRequests.back().options.initialName, "") << "nothing opened yet";
  EXPECT_EQ(responder.fileRequests.back().options.initialFolder, "");

  responder.files.push_back((dir / "phone" / "db.pdb").string());
  press(IDC_OPEN_IMAGEDB);
  // An empty answer cancels the dialog. The request is recorded all the same, so the proposed
  // folder and name can be read without saving again.
  responder.files.push_back(std::nullopt);
  press(IDC_SAVE);
  // Compared as paths rather than as text, so that the kind of slash makes no difference on
  // Windows.
  EXPECT_EQ(fs::path(responder.fileRequests.back().options.initialFolder), dir / "phone");
  EXPECT_EQ(responder.fileRequests.back().options.initialName, "db.pdb");

  // This save goes to another folder under another name. The cancelled Save after it shows that
  // both have moved on from phone/db.pdb.
  responder.files.push_back(path("copy.pdb"));
  press(IDC_SAVE);
  responder.files.push_back(std::nullopt);
  press(IDC_SAVE);
  EXPECT_EQ(fs::path(responder.fileRequests.back().options.initialFolder), dir);
  EXPECT_EQ(responder.fileRequests.back().options.initialName, "copy.pdb");
}

}  // namespace
