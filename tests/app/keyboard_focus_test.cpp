// The keyboard keeps working when a photo starts being edited: the command that had the focus is
// disabled meanwhile, and the focus must go on to a control that still takes keys, without a click.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/photo_editor_dlg.h"
#include "app/resources.h"
#include "tests/app/test_support.h"
#include "tests/common/temp_dir.h"

namespace {

using testing_support::Key;

class KeyboardAfterEditing;

// One way of starting to edit a photo, as a user does it.
struct StartCase {
  const char* name;
  std::function<void(KeyboardAfterEditing&)> start;
};

void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyboardAfterEditing : public ::testing::TestWithParam<StartCase> {
 public:
  void SetUp() override {
    dlg = std::make_unique<CPhotoEditorDlg>();
    dlg->Create();
    dlg->ShowWindow(true);
    ASSERT_TRUE(testing_support::activate(*dlg));
    // Wider than the preview at zoom 0 (213 × 160), so that an arrow has room to pan.
    photo = (dir / "photo.png").string();
    writePngFile(photo, testing_support::positionPicture(640, 480));
  }
  void TearDown() override { dlg.reset(); }

  // Presses a button by its mnemonic and waits for the file dialog it asks for.
  void pressMnemonic(Key letter) {
    const std::size_t asked = responder.fileRequests.size();
    testing_support::pressKey(*dlg, letter, testing_support::kAlt);
    // A mnemonic presses its button visibly, which clicks a moment later.
    for (int waited = 0; waited < 2000 && responder.fileRequests.size() == asked; waited += 20) {
      testing_support::wait(20);
    }
    ASSERT_EQ(responder.fileRequests.size(), asked + 1) << "the mnemonic pressed nothing";
  }

  void addWithKeyboard() {
    responder.files.push_back(photo);
    pressMnemonic(Key::A);
  }

  // A finalized photo in the list, selected, with the focus on Replace Image, then Alt+R.
  void replaceWithKeyboard() {
    dlg->addImageFile(photo);
    testing_support::click(*dlg->GetDlgItem(IDC_FINALIZE_IMAGE));
    auto* list = dlg->item<ui::ListView>(IDC_PHOTO_LIST);
    ASSERT_EQ(list->GetItemCount(), 1);
    list->SetItemSelected(0, true);
    testing_support::setFocus(*dlg->GetDlgItem(IDC_REPLACE_IMAGE));
    responder.files.push_back(photo);
    pressMnemonic(Key::R);
  }

  // As the program does with a photo named on its command line, while Save has the focus.
  void openFromCommandLine() {
    ASSERT_EQ(testing_support::focusedControl(*dlg), dlg->GetDlgItem(IDC_SAVE));
    dlg->addImageFile(photo);
    testing_support::processEvents();
  }

  TempDir temp;
  std::filesystem::path dir = temp.path();
  std::string photo;
  testing_support::ScriptedResponder responder;
  std::unique_ptr<CPhotoEditorDlg> dlg;
};

TEST_P(KeyboardAfterEditing, ArrowsPanAndEscapeLeavesWithoutAClick) {
  GetParam().start(*this);
  ASSERT_FALSE(dlg->GetDlgItem(IDC_ADD_IMAGE)->IsWindowEnabled()) << "not editing a photo";

  const ui::Control* focused = testing_support::focusedControl(*dlg);
  ASSERT_NE(focused, nullptr) << "no control has the keyboard";
  EXPECT_TRUE(focused->IsWindowEnabled());
  EXPECT_EQ(focused, dlg->GetDlgItem(IDC_PREVIEW));

  auto* across = dlg->item<ui::ScrollBar>(IDC_PAN_HORIZONTAL);
  const int before = across->GetScrollPos();
  testing_support::pressKey(*dlg, Key::Right);
  EXPECT_GT(across->GetScrollPos(), before) << "the arrow did not pan";

  const std::size_t asked = responder.messages.size();
  responder.answers.push_back(ui::IDYES);
  testing_support::pressKey(*dlg, Key::Escape);
  ASSERT_EQ(responder.messages.size(), asked + 1);
  EXPECT_EQ(responder.messages.back().text, "Discard the unsaved photos?");
  EXPECT_FALSE(dlg->IsWindowVisible());
  EXPECT_EQ(testing_support::endResult(*dlg), ui::IDCANCEL);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, KeyboardAfterEditing,
    ::testing::Values(StartCase{"AddImage", &KeyboardAfterEditing::addWithKeyboard},
                      StartCase{"ReplaceImage", &KeyboardAfterEditing::replaceWithKeyboard},
                      StartCase{"CommandLine", &KeyboardAfterEditing::openFromCommandLine}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
