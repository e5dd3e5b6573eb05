// Several files given at once, by a drop, the Add Image dialog or the command line: the first is
// added, each Finalize adds the next, the window counts the rest and lets the user skip them.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>

#include "app/photo_editor_app.h"
#include "tests/app/photo_commands_fixture.h"

namespace {

using window_tests::PhotoCommands;

enum class GivenBy { kDrop, kAddImageDialog };

void PrintTo(GivenBy by, std::ostream* os) {
  *os << (by == GivenBy::kDrop ? "Drop" : "AddImageDialog");
}

class WaitingFiles : public PhotoCommands, public ::testing::WithParamInterface<GivenBy> {
 protected:
  void give(const std::vector<std::string>& files) {
    if (GetParam() == GivenBy::kDrop) {
      dropFiles(files);
    } else {
      responder.fileSets.push_back(files);
      press(IDC_ADD_IMAGE);
      ASSERT_TRUE(responder.fileRequests.back().several) << "the dialog takes several files";
    }
  }

  std::string waiting() const { return dlg->GetDlgItem(IDC_WAITING_FILES)->GetWindowText(); }
  bool skipping() const {
    const bool next = dlg->GetDlgItem(IDC_SKIP_NEXT)->IsWindowEnabled();
    EXPECT_EQ(dlg->GetDlgItem(IDC_SKIP_REST)->IsWindowEnabled(), next);
    return next;
  }
};

TEST_P(WaitingFiles, EachFinalizeAddsTheNext) {
  const std::vector<std::string> files = {picture("a.png", 200, 200), picture("b.jpg", 300, 200),
                                          picture("c.gif", 180, 240)};
  give(files);
  EXPECT_EQ(itemTexts(), std::vector<std::string>{files[0]});
  EXPECT_TRUE(commandsEnabled(false)) << "the first is being edited";
  EXPECT_EQ(waiting(), "2 more to add");
  EXPECT_TRUE(skipping());

  press(IDC_FINALIZE_IMAGE);
  EXPECT_EQ(itemTexts(), (std::vector<std::string>{files[0], files[1]}));
  EXPECT_EQ(waiting(), "1 more to add");
  EXPECT_TRUE(commandsEnabled(false));

  press(IDC_FINALIZE_IMAGE);
  EXPECT_EQ(itemTexts(), files);
  EXPECT_EQ(waiting(), "");
  EXPECT_FALSE(skipping());

  press(IDC_FINALIZE_IMAGE);
  EXPECT_EQ(itemTexts(), files) << "nothing more waits";
  EXPECT_TRUE(commandsEnabled(true));
  EXPECT_EQ(photoIds(), (std::vector<std::int32_t>{2001, 2002, 2003}));
  EXPECT_TRUE(responder.messages.empty()) << responder.messages.front().text;
}

TEST_P(WaitingFiles, SkipNextAndSkipRestDropWaitingFiles) {
  const std::vector<std::string> files = {picture("a.png", 200, 200), picture("b.png", 200, 200),
                                          picture("c.png", 200, 200), picture("d.png", 200, 200),
                                          picture("e.png", 200, 200)};
  give(files);
  EXPECT_EQ(waiting(), "4 more to add");
  press(IDC_SKIP_NEXT);
  EXPECT_EQ(waiting(), "3 more to add");
  EXPECT_EQ(itemTexts(), std::vector<std::string>{files[0]}) << "skipping adds nothing";
  press(IDC_FINALIZE_IMAGE);
  EXPECT_EQ(itemTexts(), (std::vector<std::string>{files[0], files[2]})) << "b was skipped";
  EXPECT_EQ(waiting(), "2 more to add");
  press(IDC_SKIP_REST);
  EXPECT_EQ(waiting(), "");
  EXPECT_FALSE(skipping());
  press(IDC_FINALIZE_IMAGE);
  EXPECT_EQ(itemTexts(), (std::vector<std::string>{files[0], files[2]}));
  EXPECT_TRUE(commandsEnabled(true));
}

// A file that is no picture is reported, and the next one is added in its place.
TEST_P(WaitingFiles, AFileThatIsNoPictureIsReportedAndPassed) {
  std::ofstream(path("notes.png")) << "just text";
  const std::string good = picture("good.png", 200, 200);
  give({path("notes.png"), good});
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text,
            "File doesn't seem to be a valid image\n" + path("notes.png"));
  EXPECT_EQ(itemTexts(), std::vector<std::string>{good});
  EXPECT_EQ(waiting(), "");
}

// A database given with images is opened first, and the images are added to its photos.
TEST_P(WaitingFiles, ADatabaseAmongThemIsOpenedFirst) {
  addImage(picture("saved.png", 200, 200));
  press(IDC_FINALIZE_IMAGE);
  responder.files.push_back(path("db.pdb"));
  press(IDC_SAVE);
  if (GetParam() == GivenBy::kAddImageDialog) {
    // Add Image needs no photo being edited, and the saved photo is not.
    ASSERT_TRUE(commandsEnabled(true));
  }
  const std::string added = picture("added.png", 200, 200);
  const std::string next = picture("next.png", 200, 200);
  give({added, path("db.pdb"), next});
  EXPECT_EQ(itemTexts(), (std::vector<std::string>{"Img 0", added}));
  EXPECT_EQ(photoIds(), (std::vector<std::int32_t>{2001, 2002}));
  EXPECT_EQ(waiting(), "1 more to add");
}

// The skip buttons are reached from the keyboard by their letters, Alt+K and Alt+T.
TEST_P(WaitingFiles, TheKeyboardSkipsToo) {
  const std::vector<std::string> files = {picture("a.png", 200, 200), picture("b.png", 200, 200),
                                          picture("c.png", 200, 200), picture("d.png", 200, 200)};
  give(files);
  ASSERT_TRUE(testing_support::activate(*dlg));
  const auto pressUntil = [this](testing_support::Key key, const std::string& text) {
    testing_support::pressKey(*dlg, key, testing_support::kAlt);
    // A mnemonic presses its button visibly, which clicks a moment later.
    for (int waited = 0; waited < 2000 && waiting() != text; waited += 20) {
      testing_support::wait(20);
    }
  };
  pressUntil(testing_support::Key::K, "2 more to add");
  EXPECT_EQ(waiting(), "2 more to add");
  pressUntil(testing_support::Key::T, "");
  EXPECT_EQ(waiting(), "");
  EXPECT_EQ(itemTexts(), std::vector<std::string>{files[0]});
}

INSTANTIATE_TEST_SUITE_P(Ways, WaitingFiles,
                         ::testing::Values(GivenBy::kDrop, GivenBy::kAddImageDialog));

TEST_F(PhotoCommands, TwoDatabasesGivenTogetherAreRefused) {
  const std::string first = picture("first.png", 200, 200);
  addImage(first);
  dropFiles({path("one.pdb"), picture("a.png", 200, 200), path("two.pdb")});
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_NE(responder.messages[0].text.find("Only one database"), std::string::npos);
  EXPECT_EQ(itemTexts(), std::vector<std::string>{first});
  EXPECT_EQ(dlg->GetDlgItem(IDC_WAITING_FILES)->GetWindowText(), "");
}

// Files named on the command line, as a desktop passes a multi-selection, are given as a drop is.
TEST_F(PhotoCommands, SeveralFilesOnTheCommandLineWaitInTurn) {
  const std::vector<std::string> files = {picture("a.png", 200, 200), picture("b.png", 200, 200),
                                          picture("c.png", 200, 200)};
  CPhotoEditorApp app;
  app.arguments = files;
  std::vector<std::string> rows;
  std::string waiting;
  testing_support::whenModalShown([&](ui::Dialog*) {
    testing_support::whenModalShown([&](ui::Dialog* window) {
      ASSERT_NE(window, nullptr);
      auto& shown = dynamic_cast<CPhotoEditorDlg&>(*window);
      auto* rowList = shown.item<ui::ListView>(IDC_PHOTO_LIST);
      for (int i = 0; i < rowList->GetItemCount(); ++i) {
        rows.push_back(rowList->GetItemText(i, 0));
      }
      waiting = shown.GetDlgItem(IDC_WAITING_FILES)->GetWindowText();
      window->EndDialog(ui::IDCANCEL);
    });
  });
  responder.answers.push_back(ui::IDYES);  // leaving with an unsaved photo
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(rows, std::vector<std::string>{files[0]});
  EXPECT_EQ(waiting, "2 more to add");
}

}  // namespace
