// Saving from the window over a database that another program changed since it was opened, or is
// changing right now. Dialogs are answered by a script; everything else is the real window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/photo_editor_dlg.h"
#include "app/resources.h"
#include "photodb/file_replace.h"
#include "tests/app/test_support.h"
#include "tests/common/file_bytes.h"
#include "tests/common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using test_files::readFile;

// These tests save over a database file that changed after the window opened it, or that is
// locked, and compare the file's bytes before and after. The fixture builds a one-photo database
// through the window's own buttons and reopens it, so each test starts with a file the window
// knows. Dialog answers are queued in the responder before the press that needs them, and the
// messages shown are read from it afterwards. The constant is the size expected of a saved
// one-photo file.
constexpr std::uintmax_t kOnePhotoDatabase = 80 + 31736;

class SaveConflict : public ::testing::Test {
 protected:
  // Saves and then opens the same path, which is why db is queued twice. Messages are cleared last
  // so that tests count only their own.
  void SetUp() override {
    dlg = std::make_unique<CPhotoEditorDlg>();
    dlg->Create();
    dlg->ShowWindow(true);
    // A database of one photo, opened in the window.
    const std::string image = (dir / "photo.png").string();
    writePngFile(image, testing_support::positionPicture(200, 200));
    responder.files.push_back(image);
    press(IDC_ADD_IMAGE);
    press(IDC_FINALIZE_IMAGE);
    responder.files.push_back(db.string());
    press(IDC_SAVE);
    responder.files.push_back(db.string());
    press(IDC_OPEN_IMAGEDB);
    // A fatal failure here makes GoogleTest skip the test body.
    ASSERT_EQ(dlg->photos().size(), 1u);
    responder.messages.clear();
  }
  // Destroys the window while the responder and the temporary folder still exist.
  void TearDown() override { dlg.reset(); }

  void press(int id) { testing_support::click(*dlg->GetDlgItem(id)); }

  void save() {
    responder.files.push_back(db.string());
    press(IDC_SAVE);
  }

  // Declaration order matters: dir is initialised from temp, and db from dir.
  TempDir temp;
  fs::path dir = temp.path();
  fs::path db = dir / "photos.pdb";
  testing_support::ScriptedResponder responder;
  std::unique_ptr<CPhotoEditorDlg> dlg;
};

struct ConflictCase {
  const char* name;
  bool changedByAnother;
  int answer;  // to the question, when there is one
  bool saved;
};
void PrintTo(const ConflictCase& c, std::ostream* os) {
  *os << c.name;
}

class ChangedSinceOpened : public SaveConflict,
                           public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(ChangedSinceOpened, AsksBeforeOverwritingAndNoKeepsTheOtherProgramsFile) {
  const ConflictCase& c = GetParam();
  if (c.changedByAnother) {
    // Appending alters both the size and the content of the file.
    std::ofstream(db, std::ios::binary | std::ios::app) << "a record another program added";
  }
  // Read after the append, so answering No must preserve the other program's bytes too.
  const std::string before = readFile(db);
  responder.answers.push_back(c.answer);

  save();

  if (c.changedByAnother) {
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_EQ(responder.messages[0].text,
              db.string() + " changed since it was opened. Overwrite it?");
    // Masked, since the type may carry other flags as well.
    EXPECT_EQ(responder.messages[0].type & ui::MB_YESNO, ui::MB_YESNO);
    EXPECT_EQ(responder.messages[0].type & ui::MB_DEFBUTTON2, ui::MB_DEFBUTTON2)
        << "No is the default";
  } else {
    EXPECT_TRUE(responder.messages.empty());
  }
  if (c.saved) {
    // After Yes, this size shows the appended text is gone: the file was replaced, not extended.
    EXPECT_EQ(fs::file_size(db), kOnePhotoDatabase);
    // Also checked for Unchanged, where a save that wrote nothing would otherwise pass.
    EXPECT_NE(readFile(db), before);
  } else {
    EXPECT_EQ(readFile(db), before);
  }
  EXPECT_EQ(dlg->photos().size(), 1u);

  // Once saved, the file is the window's: the next save asks nothing.
  responder.messages.clear();
  if (c.saved) {
    save();
    EXPECT_TRUE(responder.messages.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedSinceOpened,
                         ::testing::Values(ConflictCase{"Unchanged", false, ui::IDOK, true},
                                           ConflictCase{"ChangedAndNo", true, ui::IDNO, false},
                                           ConflictCase{"ChangedAndYes", true, ui::IDYES, true}),
                         [](const ::testing::TestParamInfo<ConflictCase>& info) {
                           // Becomes the end of the test's name, as in ChangedAndNo, so it may
                           // hold only letters, digits and underscores.
                           return info.param.name;
                         });

// Another program holds the database for longer than the window waits.
TEST_F(SaveConflict, ADatabaseBeingChangedByAnotherProgramIsNotSaved) {
  const std::string before = readFile(db);
  // Stays in scope through the save, so the lock is held the whole time.
  ReplaceLock otherProgram;
  ASSERT_TRUE(otherProgram.acquire(db.string()));
  save();
  // Exactly one message: the refusal comes without an overwrite question.
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, db.string() + " is being changed by another program");
  EXPECT_EQ(readFile(db), before);
  EXPECT_EQ(dlg->photos().size(), 1u);
}

}  // namespace
