// The photo session's rules without a window: numbering, the full database, removal, the unsaved
// flag, Finalize, and what a failed step leaves behind.
#include "session/photo_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "editing/photo_geometry.h"
#include "photodb/palm_palette.h"
#include "photodb/photo_catalogue.h"
#include "photodb/photo_record.h"
#include "tests/common/file_bytes.h"
#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A picture whose every pixel tells its position, so that any shift of a crop shows.
ToolkitBitmap positionPicture(int width, int height) {
  ToolkitBitmap picture;
  createBitmap(picture, width, height, 32, false, {});
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = picture.row(y);
    for (int x = 0; x < width; ++x) {
      // Pixel (10, 20) becomes the bytes 10, 20, 130, 255, the third being 10 * 7 + 20 * 3. The
      // fourth is the same everywhere.
      row[4 * x] = static_cast<std::uint8_t>(x);
      row[4 * x + 1] = static_cast<std::uint8_t>(y);
      row[4 * x + 2] = static_cast<std::uint8_t>(x * 7 + y * 3);
      row[4 * x + 3] = 255;
    }
  }
  return picture;
}

std::unique_ptr<ToolkitBitmap> picture(int width, int height) {
  // The heap copy is for the calls that take the picture over, add and replace; append is given
  // the bitmap itself.
  return std::make_unique<ToolkitBitmap>(positionPicture(width, height));
}

// A photo list as a database gives it: one 160 × 160 picture per number.
PhotoList photoList(const std::vector<std::int32_t>& numbers) {
  PhotoList list;
  for (std::int32_t number : numbers) {
    auto entry = std::make_unique<PhotoEntry>();
    entry->image = picture(kPhotoSide, kPhotoSide);
    entry->photoId = number;
    // The list takes the entry over, so entry is empty after this.
    list.append(std::move(entry));
  }
  return list;
}

// The numbers come in list order, not sorted, so a comparison also checks where a photo was
// placed.
std::vector<std::int32_t> numbersOf(const PhotoSession& session) {
  std::vector<std::int32_t> numbers;
  for (const PhotoEntry& entry : session.photos()) {
    numbers.push_back(entry.photoId);
  }
  return numbers;
}

bool samePixels(const ToolkitBitmap& a, const ToolkitBitmap& b) {
  // Size and depth are compared first because the row comparison below assumes that b's rows are
  // as long as a's.
  if (bitmapSize(a) != bitmapSize(b) || a.bitsPerPixel() != b.bitsPerPixel()) {
    return false;
  }
  for (int y = 0; y < a.height(); ++y) {
    // A row has width * bits / 8 bytes of pixels: 640 for 160 pixels at 32 bits, 160 at 8 bits.
    // The palette of an indexed picture is not compared.
    if (!std::equal(a.row(y), a.row(y) + a.width() * a.bitsPerPixel() / 8, b.row(y))) {
      return false;
    }
  }
  return true;
}

// Runs the call and gives the kind of the SessionError it throws. Other exceptions pass through
// and fail the test by themselves.
SessionError::Kind kindOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const SessionError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no SessionError";
  // The failure is already recorded above; this value is here because the function has to return
  // something.
  return SessionError::Kind::kSave;
}

// Numbering: new photos get the number after the largest used, never one given before.

enum class Step { kAdd, kAppend, kRemoveFirst, kRemoveLast };

// The numbers left in the list and the next number are expected separately, since a number that
// was given and then removed shows only in the next one.
struct NumberCase {
  const char* name;
  std::vector<std::int32_t> opened;  // empty: a new session
  std::vector<Step> steps;
  std::vector<std::int32_t> numbers;
  std::int32_t next;
};

// GoogleTest finds this by overload and prints its text for the parameter in place of a dump of
// the bytes.
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << c.name;
}

class Numbering : public testing::TestWithParam<NumberCase> {};

TEST_P(Numbering, GivesEachNumberOnce) {
  const NumberCase& c = GetParam();
  PhotoSession session;
  if (!c.opened.empty()) {
    session.takePhotos(photoList(c.opened), "phone.pdb");
  }
  for (Step step : c.steps) {
    switch (step) {
      case Step::kAdd:
        // add takes a picture of another shape, while append below is given a finished square.
        session.add(picture(200, 180));
        break;
      case Step::kAppend:
        session.append(positionPicture(kPhotoSide, kPhotoSide));
        break;
      case Step::kRemoveFirst:
        // remove takes positions in the list, not photo numbers.
        session.remove({0});
        break;
      case Step::kRemoveLast:
        // The list must not be empty here, or size() - 1 would wrap; a case has to add or open a
        // photo before this step.
        session.remove({session.photos().size() - 1});
        break;
    }
  }
  EXPECT_EQ(numbersOf(session), c.numbers);
  EXPECT_EQ(session.nextNumber(), c.next);
}

// The next number is one above the largest seen, but at least 2001: opening 2005 and 2003 gives
// 2006, opening 12 and 7 gives 2001. Adding, removing and adding again gives 2002, because 2001
// was used up. From 3999 the add still gets 4000 and leaves 4001, which is past the last valid
// number.
INSTANTIATE_TEST_SUITE_P(
    Cases, Numbering,
    testing::Values(
        NumberCase{"NewSession", {}, {Step::kAdd, Step::kAppend}, {2001, 2002}, 2003},
        NumberCase{"AboveTheLargestOpened", {2005, 2003}, {Step::kAdd}, {2005, 2003, 2006}, 2007},
        NumberCase{"BelowTheFirstNeverGiven", {12, 7}, {Step::kAppend}, {12, 7, 2001}, 2002},
        NumberCase{"ARemovedNumberIsNotGivenAgain",
                   {},
                   {Step::kAdd, Step::kRemoveLast, Step::kAdd},
                   {2002},
                   2003},
        NumberCase{"RemovingKeepsTheOthers",
                   {2001, 2002, 2003},
                   {Step::kRemoveFirst, Step::kAppend},
                   {2002, 2003, 2004},
                   2005},
        NumberCase{"TheLastNumberIsStillGiven", {3999}, {Step::kAdd}, {3999, 4000}, 4001}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhotoSession, AnExplicitNumberIsRefusedWhenTakenAndRaisesTheNextOtherwise) {
  PhotoSession session;
  session.takePhotos(photoList({2001, 2003}), "phone.pdb");
  try {
    session.append(positionPicture(kPhotoSide, kPhotoSide), 2003);
    FAIL() << "a taken number was given";
  } catch (const SessionError& error) {
    EXPECT_EQ(error.kind(), SessionError::Kind::kNumberTaken);
    EXPECT_STREQ(error.what(), "That number is taken: photo 2003 is there.");
  }
  // The refused append must leave no trace, neither a photo nor the unsaved flag.
  EXPECT_EQ(numbersOf(session), (std::vector<std::int32_t>{2001, 2003}));
  EXPECT_FALSE(session.unsaved());
  session.append(positionPicture(kPhotoSide, kPhotoSide), 2010);
  // 2002 fills a gap below the largest number: it is accepted and placed last in the list, but the
  // next number stays at the 2011 that 2010 brought about.
  session.append(positionPicture(kPhotoSide, kPhotoSide), 2002);
  EXPECT_EQ(numbersOf(session), (std::vector<std::int32_t>{2001, 2003, 2010, 2002}));
  EXPECT_EQ(session.nextNumber(), 2011);
}

// A database without room for another photo refuses it before anything changes, and still
// replaces.

struct FullCase {
  // The photos are numbered consecutively from first: 2000 from 2001 end at 4000, the last number
  // a photo can have. One photo numbered 4000 runs out of numbers as well, although the list is
  // nearly empty.
  std::size_t photos;
  std::int32_t first;
  const char* message;  // its start
};

void PrintTo(const FullCase& c, std::ostream* os) {
  *os << c.photos << " photos from " << c.first;
}

class FullDatabase : public testing::TestWithParam<FullCase> {};

TEST_P(FullDatabase, RefusesAnotherPhotoButReplaces) {
  const FullCase& c = GetParam();
  PhotoList list;
  for (std::size_t i = 0; i < c.photos; ++i) {
    auto entry = std::make_unique<PhotoEntry>();
    entry->image = picture(1, 1);  // small pictures keep 2000 photos light
    entry->photoId = c.first + static_cast<std::int32_t>(i);
    list.append(std::move(entry));
  }
  PhotoSession session;
  session.takePhotos(std::move(list), "full.pdb");
  ASSERT_TRUE(session.whyNoRoom().has_value());
  // Only the start is compared, so the same check serves a case that gives the whole sentence and
  // one that gives its beginning.
  EXPECT_TRUE(session.whyNoRoom()->starts_with(c.message)) << *session.whyNoRoom();
  // Both ways of adding are tried on the same session, so the second also shows that the first
  // refusal did not disturb it.
  for (const auto& add : std::vector<std::function<void()>>{
           [&] { session.add(picture(200, 200)); },
           [&] { session.append(positionPicture(kPhotoSide, kPhotoSide)); }}) {
    try {
      add();
      ADD_FAILURE() << "a photo was added to a full database";
    } catch (const SessionError& error) {
      EXPECT_EQ(error.kind(), SessionError::Kind::kFull);
      // The exception carries the same text that whyNoRoom gives beforehand, so a caller may ask
      // first or catch the error.
      EXPECT_EQ(error.what(), *session.whyNoRoom());
    }
  }
  // Count, unsaved flag and edited photo are as they were after takePhotos: the room is checked
  // before anything is touched.
  EXPECT_EQ(session.photos().size(), c.photos);
  EXPECT_FALSE(session.unsaved());
  EXPECT_EQ(session.editedPosition(), 0u);

  // Replace needs no new number.
  session.replace(picture(200, 200));
  EXPECT_EQ(session.photos().first()->photoId, c.first);
  // The replacement is kept at its full size under the old number; cutting it to a square is left
  // to finalize.
  EXPECT_EQ(bitmapSize(*session.photos().first()->image), (BitmapSize{200, 200}));
  EXPECT_TRUE(session.unsaved());
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDatabase,
                         testing::Values(FullCase{2000, 2001,
                                                  "The database is full (2000 photos)."},
                                         // removed numbers are not given again
                                         FullCase{1, 4000, "No photo number is left"}));

// Removing photos: the others keep their numbers and the photo after the removed ones is edited.

struct RemoveCase {
  const char* name;
  // Positions refer to the list before the removal and may come in any order. {2, 0} takes out
  // 2003 and 2001, so 2002 and 2004 are left.
  std::vector<std::size_t> positions;
  std::vector<std::int32_t> left;
  // Counted in the shortened list: after {2, 0} the photo behind the last removed one is 2004,
  // which moved from position 3 to 1. It is empty when no photo follows.
  std::optional<std::size_t> edited;  // position afterwards of the photo edited
};

void PrintTo(const RemoveCase& c, std::ostream* os) {
  *os << c.name;
}

class Remove : public testing::TestWithParam<RemoveCase> {
 protected:
  // GoogleTest builds the fixture anew for each case, so every case has a TempDir object of its
  // own.
  TempDir temp;
};

TEST_P(Remove, KeepsTheOthersNumbersAndEditsTheNext) {
  const RemoveCase& c = GetParam();
  PhotoSession session;
  session.takePhotos(photoList({2001, 2002, 2003, 2004}), "four.pdb");
  EXPECT_FALSE(session.remove(c.positions).has_value());
  EXPECT_EQ(numbersOf(session), c.left);
  EXPECT_TRUE(session.unsaved());
  // The next number stays 2005 whichever photos go, even when 2004 or all of them are removed.
  EXPECT_EQ(session.nextNumber(), 2005);
  EXPECT_EQ(session.editedPosition(), c.edited);
  if (c.edited) {
    // The editor has to point at the picture of the photo now edited, since the one it showed
    // before may have gone with its entry.
    EXPECT_EQ(session.editor().picture(), session.photos().at(*c.edited)->image.get());
    EXPECT_EQ(session.editor().zoom(), 0);
  } else {
    EXPECT_FALSE(session.editor().editing());
  }

  // The saved database holds exactly the photos left, under their own numbers.
  if (c.left.empty()) {
    return;
  }
  const std::string saved = (temp.path() / "left.pdb").string();
  session.save(saved);
  std::vector<unsigned> expected;
  for (std::int32_t number : c.left) {
    expected.push_back(static_cast<unsigned>(number));
    // A photo takes two records, the thumbnail under its number and the picture 2000 above it:
    // photo 2002 is stored as 2002 and 4002.
    expected.push_back(static_cast<unsigned>(number) + 2000);
  }
  // The ids were added in pairs, for example 2002, 4002, 2004, 4004. Sorting brings them into the
  // ascending order in which the records are read back.
  std::sort(expected.begin(), expected.end());
  std::vector<unsigned> ids;
  for (const auto& [id, bytes] : test_files::resourcesById(test_files::readFile(saved))) {
    ids.push_back(id);
  }
  EXPECT_EQ(ids, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Remove,
                         testing::Values(RemoveCase{"OneInTheMiddle", {1}, {2001, 2003, 2004}, 1},
                                         RemoveCase{"TwoApart", {2, 0}, {2002, 2004}, 1},
                                         RemoveCase{
                                             "TheLast", {3}, {2001, 2002, 2003}, std::nullopt},
                                         RemoveCase{"All", {0, 1, 2, 3}, {}, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhotoSession, RemovingANumberNotThereRemovesNothing) {
  PhotoSession session;
  session.takePhotos(photoList({2001, 2002, 2003}), "three.pdb");
  try {
    // 2002 exists and is named first, yet it must stay: the numbers have to be checked before the
    // first photo is removed. The message names the first one missing, 2009, and not 2010.
    session.removeNumbers({2002, 2009, 2010});
    FAIL() << "an unknown number was removed";
  } catch (const SessionError& error) {
    EXPECT_EQ(error.kind(), SessionError::Kind::kNoSuchPhoto);
    EXPECT_STREQ(error.what(), "no photo 2009");
  }
  EXPECT_EQ(numbersOf(session), (std::vector<std::int32_t>{2001, 2002, 2003}));
  EXPECT_FALSE(session.unsaved());
  // With three photos, position 3 is the first one past the end.
  EXPECT_EQ(kindOf([&] { session.remove({3}); }), SessionError::Kind::kNoSuchPhoto);
  EXPECT_EQ(session.photos().size(), 3u);

  session.removeNumbers({2003, 2001});
  EXPECT_EQ(numbersOf(session), (std::vector<std::int32_t>{2002}));
}

// A number given twice by another program goes one photo at a time, the last first.
TEST(PhotoSession, ANumberGivenTwiceIsRemovedOnePhotoAtATime) {
  PhotoSession session;
  PhotoList list = photoList({2001, 2001});
  // The two photos have equal numbers and equal pixels, so the address of the picture is what
  // tells them apart. It stays valid because moving the list moves ownership, not the bitmap.
  const ToolkitBitmap* first = list.first()->image.get();
  session.takePhotos(std::move(list), "twice.pdb");
  // Naming the number once removes one photo although two have it, and the later one goes.
  session.removeNumbers({2001});
  ASSERT_EQ(session.photos().size(), 1u);
  EXPECT_EQ(session.photos().first()->image.get(), first);
}

// Finalize stores the preview's square; a square shown as it is keeps its own bytes.

TEST(PhotoSession, FinalizeStoresTheFramedSquare) {
  PhotoSession session;
  session.add(picture(400, 300));
  session.frame(30, 20, 70);
  // The expected square is cut from a fresh copy of the same picture with the same zoom and pans.
  // The test thus checks that finalize stores what finalCrop gives, not the crop itself.
  ToolkitBitmap expected;
  PhotoEditor::finalCrop(positionPicture(400, 300), 30, 20, 70, expected);
  EXPECT_TRUE(session.finalize());
  const ToolkitBitmap& stored = *session.photos().first()->image;
  EXPECT_TRUE(samePixels(stored, expected));
  // finalize puts a new picture into the entry, so the editor must be moved on to it. Zoom and pan
  // return to 0 because the framing is now part of the picture and would otherwise be applied a
  // second time.
  EXPECT_EQ(session.editor().picture(), &stored);
  EXPECT_EQ(session.editor().zoom(), 0);
  EXPECT_EQ(session.editor().pan(PanAxis::Horizontal), 0);
}

TEST(PhotoSession, FinalizeOfASquareShownAsItIsKeepsItsBytes) {
  // An opened photo: 8 bits per pixel in the phone's palette.
  ToolkitBitmap indexed;
  quantizeForPhone(positionPicture(kPhotoSide, kPhotoSide), indexed);
  ASSERT_EQ(indexed.bitsPerPixel(), 8);
  PhotoList list;
  auto entry = std::make_unique<PhotoEntry>();
  entry->image = std::make_unique<ToolkitBitmap>();
  copyBitmap(*entry->image, indexed, 0);
  entry->photoId = 2001;
  list.append(std::move(entry));
  PhotoSession session;
  session.takePhotos(std::move(list), "phone.pdb");
  // The address is kept to show that the entry still holds the same bitmap object, not an equal
  // copy.
  const ToolkitBitmap* before = session.photos().first()->image.get();

  EXPECT_FALSE(session.finalize()) << "at zoom 0 the square is the picture itself";
  EXPECT_FALSE(session.unsaved());
  EXPECT_EQ(session.photos().first()->image.get(), before);
  // The pixels are compared too, since an unchanged address would not reveal a picture rewritten
  // in place.
  EXPECT_TRUE(samePixels(*before, indexed));

  session.frame(40, 50, 50);
  EXPECT_TRUE(session.finalize());
  EXPECT_TRUE(session.unsaved());
  // A framed square is stored with 32 bits per pixel. The first half of the test shows that an
  // 8-bit picture nobody framed is spared this conversion.
  EXPECT_EQ(session.photos().first()->image->bitsPerPixel(), 32);
}

TEST(PhotoSession, FinalizeOfADamagedPhotoOnlyShowsItWholeAgain) {
  PhotoList list = photoList({2001});
  // The picture itself is intact; the text alone marks the photo as damaged.
  list.first()->damage = "the picture is cut short (100 of 25652 bytes)";
  PhotoSession session;
  session.takePhotos(std::move(list), "damaged.pdb");
  // This is a copy of the bitmap, not a pointer, so it stays comparable whatever finalize does to
  // the entry.
  const ToolkitBitmap before = *session.photos().first()->image;
  session.frame(50, 10, 90);
  // The result is false because nothing was stored, yet the zoom of 50 is taken back. The photo
  // keeps its damage and the session does not count as changed.
  EXPECT_FALSE(session.finalize());
  EXPECT_EQ(session.editor().zoom(), 0);
  EXPECT_TRUE(samePixels(*session.photos().first()->image, before));
  EXPECT_TRUE(session.photos().first()->damaged());
  EXPECT_FALSE(session.unsaved());

  session.replace(picture(200, 200));
  EXPECT_FALSE(session.photos().first()->damaged()) << "a new picture ends the damage";
}

TEST(PhotoSession, WithoutAPhotoEditedNothingIsReplacedOrFramed) {
  PhotoSession session;
  EXPECT_EQ(kindOf([&] { session.replace(picture(200, 200)); }),
            SessionError::Kind::kNothingEdited);
  EXPECT_EQ(kindOf([&] { session.frame(10, 10, 10); }), SessionError::Kind::kNothingEdited);
  // With no photo to edit, replace and frame throw, while finalize just reports that it stored
  // nothing.
  EXPECT_FALSE(session.finalize());
  EXPECT_TRUE(session.photos().empty());
  EXPECT_FALSE(session.unsaved());
}

TEST(PhotoSession, SelectEditsAtZoomZeroOnlyWhenAnotherPhotoIsChosen) {
  PhotoSession session;
  session.takePhotos(photoList({2001, 2002}), "two.pdb");
  session.frame(20, 30, 40);
  // Choosing the photo already edited must not throw away its framing, so the zoom stays at 20;
  // choosing another one starts at 0.
  EXPECT_FALSE(session.select(0)) << "already the one edited";
  EXPECT_EQ(session.editor().zoom(), 20);
  EXPECT_TRUE(session.select(1));
  EXPECT_EQ(session.editedPosition(), 1u);
  EXPECT_EQ(session.editor().picture(), session.photos().at(1)->image.get());
  EXPECT_EQ(session.editor().zoom(), 0);
  // Position 2 is past the end of two photos. The refusal must leave the photo chosen before in
  // the editor.
  EXPECT_EQ(kindOf([&] { session.select(2); }), SessionError::Kind::kNoSuchPhoto);
  EXPECT_EQ(session.editedPosition(), 1u);
}

// A picture too large to show changes nothing, at Add as at Replace.
TEST(PhotoSession, APictureTooLargeToShowChangesNothing) {
  PhotoSession session;
  session.add(picture(200, 200));
  // So narrow that its working picture, 160 wide at zoom 0, passes the toolkit's pixel limit.
  auto tooLarge = std::make_unique<ToolkitBitmap>();
  // Scaled to 160 wide, a 1 × 30000 picture becomes 160 × 4800000, which is 768000000 pixels.
  createBitmap(*tooLarge, 1, 30000, 32, false, {});
  // This checks the test's own premise: should the limit be raised above that product, the test
  // stops here instead of failing in a misleading way further down.
  ASSERT_GT(std::uint64_t{kPhotoSide} * kPhotoSide * 30000, kMaxBitmapPixels);
  const ToolkitBitmap* edited = session.editor().picture();
  EXPECT_EQ(kindOf([&] {
              // add takes its picture over, so it gets a copy and the original is left for
              // replace.
              auto copy = std::make_unique<ToolkitBitmap>();
              copyBitmap(*copy, *tooLarge, 0);
              session.add(std::move(copy));
            }),
            SessionError::Kind::kNotAnImage);
  EXPECT_EQ(kindOf([&] { session.replace(std::move(tooLarge)); }), SessionError::Kind::kNotAnImage);
  EXPECT_EQ(numbersOf(session), (std::vector<std::int32_t>{2001}));
  // The refused add must not use up a number either.
  EXPECT_EQ(session.nextNumber(), 2002);
  // An unchanged address shows that the editor still works on the first photo's own picture, and
  // the entry still holds it.
  EXPECT_EQ(session.editor().picture(), edited);
  EXPECT_EQ(session.photos().first()->image.get(), edited);
}

// Files: open, save, and what a failed one leaves.

class SessionFiles : public testing::Test {
 protected:
  std::string path(const std::string& name) const { return (temp.path() / name).string(); }

  // A session with two finished photos saved to name.
  void saveTwo(PhotoSession& session, const std::string& name) {
    // Each add makes the new photo the edited one, so the finalize that follows stores that
    // photo's square. In a new session the two get the numbers 2001 and 2002.
    session.add(picture(300, 200));
    session.finalize();
    session.add(picture(200, 300));
    session.finalize();
    session.save(path(name));
  }

  TempDir temp;
};

TEST_F(SessionFiles, OnlyChangesSinceTheLastOpenOrSaveAreUnsaved) {
  PhotoSession session;
  EXPECT_FALSE(session.unsaved());
  saveTwo(session, "db.pdb");
  EXPECT_FALSE(session.unsaved()) << "saved";
  EXPECT_EQ(session.databasePath(), path("db.pdb"));
  // Replacing alone sets the flag; it does not wait for finalize.
  session.replace(picture(300, 200));
  EXPECT_TRUE(session.unsaved()) << "replaced";
  // Opening the file again drops the unsaved replacement and reads back the state of the last
  // save.
  session.open(path("db.pdb"));
  EXPECT_FALSE(session.unsaved()) << "opened";
  EXPECT_EQ(numbersOf(session), (std::vector<std::int32_t>{2001, 2002}));
  EXPECT_EQ(session.nextNumber(), 2003);
  EXPECT_FALSE(session.finalize());
  EXPECT_FALSE(session.unsaved()) << "finalized as it was";
  session.frame(30, 60, 40);
  EXPECT_TRUE(session.finalize());
  EXPECT_TRUE(session.unsaved()) << "finalized framed anew";

  // The save target is made a directory with something in it, which a file cannot replace, so the
  // save fails without any change of permissions.
  fs::create_directories(path("taken.pdb/inside"));
  const SessionError::Kind failed = kindOf([&] { session.save(path("taken.pdb")); });
  EXPECT_EQ(failed, SessionError::Kind::kSave);
  EXPECT_TRUE(session.unsaved()) << "after a failed save";
  // The path still names the last file opened or saved successfully, not the one that failed.
  EXPECT_EQ(session.databasePath(), path("db.pdb"));
}

// The 8-bit pixels of a picture as a Tbmp record stores them after its 16-byte header.
std::string recordPixels(const ToolkitBitmap& picture) {
  std::string pixels;
  // The rows are joined without any padding, one byte per pixel, so this fits 8-bit pictures only.
  for (int y = 0; y < picture.height(); ++y) {
    pixels.append(reinterpret_cast<const char*>(picture.row(y)),
                  static_cast<std::size_t>(picture.width()));
  }
  return pixels;
}

// Opening shows the first photo and the rows' stored thumbnails: the other photos' pictures stay
// in their records until a photo is chosen or saved, and then read exactly as stored.
TEST_F(SessionFiles, OpeningReadsOnlyThePictureItShows) {
  {
    PhotoSession writer;
    saveTwo(writer, "db.pdb");
    writer.add(picture(250, 250));
    writer.finalize();
    writer.save(path("db.pdb"));
  }
  // The raw records are read from the file separately, so the session's pictures are compared with
  // the stored bytes and not with another decoding of them.
  const auto records = test_files::resourcesById(test_files::readFile(path("db.pdb")));
  PhotoSession session;
  std::vector<std::optional<ToolkitBitmap>> thumbnails;
  session.open(path("db.pdb"), OpenFor::kReading, &thumbnails);
  ASSERT_EQ(session.photos().size(), 3u);
  EXPECT_NE(session.photos().at(0)->image, nullptr) << "the photo shown";
  // A null image means that the picture has not been read yet; the entry and its number are there
  // all the same.
  EXPECT_EQ(session.photos().at(1)->image, nullptr) << "read at open";
  EXPECT_EQ(session.photos().at(2)->image, nullptr) << "read at open";

  ASSERT_EQ(thumbnails.size(), 3u);
  for (std::size_t i = 0; i < thumbnails.size(); ++i) {
    const PhotoEntry& entry = *session.photos().at(i);
    ASSERT_TRUE(thumbnails[i].has_value()) << entry.photoId;
    EXPECT_EQ(bitmapSize(*thumbnails[i]), (BitmapSize{78, 78}));
    // The thumbnail is the record under the photo's own number. Its header is cut off because
    // recordPixels gives the pixels alone.
    EXPECT_EQ(recordPixels(*thumbnails[i]),
              records.at(static_cast<unsigned>(entry.photoId)).substr(kBitmapHeaderSize))
        << "thumbnail of " << entry.photoId;
  }

  // Choosing a photo is what reads its picture, and the editor then works on the bitmap kept in
  // the entry.
  ASSERT_TRUE(session.select(2));
  const PhotoEntry& chosen = *session.photos().at(2);
  ASSERT_NE(chosen.image, nullptr);
  EXPECT_EQ(session.editor().picture(), chosen.image.get());
  // The full picture lies 2000 above the thumbnail: for photo 2003 that is record 4003.
  EXPECT_EQ(recordPixels(*chosen.image),
            records.at(static_cast<unsigned>(chosen.photoId) + 2000).substr(kBitmapHeaderSize));
  EXPECT_EQ(session.photos().at(1)->image, nullptr) << "only the photo chosen is read";
}

// A save of photos whose pictures were never read writes what a save of every picture read at
// open writes, record for record.
TEST_F(SessionFiles, ASaveOfPicturesNotReadYetWritesTheSameRecords) {
  const std::string original =
      std::string(QUENDREL_PHOTODB_REGRESSIONS_DIR) + "/catalogue-overlapping-thumbnail.pdb";
  PhotoSession session;
  session.open(original);
  session.save(path("lazy.pdb"));
  ASSERT_GT(session.photos().size(), 2u);
  // The save has to read this picture to write it, but must not leave it in the entry.
  EXPECT_EQ(session.photos().at(1)->image, nullptr) << "the save reads without keeping";

  // For comparison the same file goes through the catalogue, whose photo list is saved directly
  // together with the stored database.
  const PhotoCatalogue catalogue = PhotoCatalogue::open(original);
  savePhotoDatabase(catalogue.photoList(), path("eager.pdb"), catalogue.storedDatabase().get());
  // The comparison is by record id and content, so header fields such as dates do not enter into
  // it.
  EXPECT_EQ(test_files::resourcesById(test_files::readFile(path("lazy.pdb"))),
            test_files::resourcesById(test_files::readFile(path("eager.pdb"))));
}

struct OpenFailureCase {
  const char* name;
  // Null and an empty string would differ: with null the file is not created at all, so the open
  // itself fails.
  const char* contents;  // null: no file
  SessionError::Kind kind;
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) {
  *os << c.name;
}

// SessionFiles already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class OpenFailure : public SessionFiles, public testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailure, ChangesNothing) {
  const OpenFailureCase& c = GetParam();
  PhotoSession session;
  // The session first gets an unsaved photo and a framing, so that an open which cleared anything
  // before failing would show in the checks below.
  session.add(picture(200, 200));
  session.frame(10, 20, 30);
  const std::string file = path("bad.pdb");
  if (c.contents != nullptr) {
    std::ofstream(file, std::ios::binary) << c.contents;
  }
  EXPECT_EQ(kindOf([&] { session.open(file); }), c.kind);
  EXPECT_EQ(numbersOf(session), (std::vector<std::int32_t>{2001}));
  EXPECT_TRUE(session.unsaved());
  EXPECT_EQ(session.editedPosition(), 0u);
  EXPECT_EQ(session.editor().zoom(), 10);
  // The session had no file before, and the path of the failed open must not be remembered.
  EXPECT_TRUE(session.databasePath().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, OpenFailure,
                         testing::Values(OpenFailureCase{"Text", "not a database at all",
                                                         SessionError::Kind::kNotDatabase},
                                         OpenFailureCase{"Missing", nullptr,
                                                         SessionError::Kind::kUnreadable}),
                         [](const auto& info) { return std::string(info.param.name); });

// Over the database it opened, a save refuses to replace a file another program changed since,
// unless told to.
TEST_F(SessionFiles, ASaveOverADatabaseChangedSinceItWasOpenedAsksFirst) {
  {
    PhotoSession writer;
    saveTwo(writer, "shared.pdb");
  }
  PhotoSession session;
  session.open(path("shared.pdb"));
  // This change makes the session differ from the file, so both sides now have something to lose.
  session.removeNumbers({2001});
  {
    // A second session plays the other program. Its save over the same path goes through, because
    // the file has not changed since that session opened it.
    PhotoSession other;
    other.open(path("shared.pdb"));
    other.add(picture(200, 200));
    other.finalize();
    other.save(path("shared.pdb"));
  }
  try {
    session.save(path("shared.pdb"));
    FAIL() << "another program's change was overwritten";
  } catch (const SessionError& error) {
    // The pointer is dereferenced on the next line, so a missing save failure has to end the test
    // here.
    ASSERT_NE(error.saveFailure(), nullptr);
    EXPECT_EQ(error.saveFailure()->kind(), SaveError::Kind::kChanged);
  }
  // The refused save keeps the removal pending, so the user can still decide.
  EXPECT_TRUE(session.unsaved());
  // The second argument allows replacing the changed file.
  session.save(path("shared.pdb"), true);
  EXPECT_FALSE(session.unsaved());
  PhotoSession reread;
  reread.open(path("shared.pdb"));
  // The session's own list is written, not a merge: photo 2003, added by the other session, is
  // gone, and 2001 stays removed.
  EXPECT_EQ(numbersOf(reread), (std::vector<std::int32_t>{2002}));
}

}  // namespace
