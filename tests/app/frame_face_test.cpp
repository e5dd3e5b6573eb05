// Frame Face: the photo being edited framed on its faces, largest first and round them, found
// off the window's thread; the framing is the one quendrel-cli's --frame face gives the picture.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "session/face_search.h"
#include "tests/app/photo_commands_fixture.h"
#include "tests/common/file_bytes.h"

// Found by the failure messages through the type's own namespace; this file's alone.
static void PrintTo(const Framing& framing, std::ostream* os) {
  *os << "zoom " << framing.zoom << ", pan " << framing.panX << "," << framing.panY;
}

namespace {

using test_files::readFile;
using test_files::resourcesById;

// Pictures of dlib's examples: one person; two people of different sizes; dogs and no person.
std::string example(const std::string& name) {
  return std::string(QUENDREL_DLIB_DATA_DIR) + "/faces/" + name;
}
const std::string kOneFace = example("Tom_Cruise_avp_2014_4.jpg");
const std::string kTwoFaces = example("2008_001009.jpg");
const std::string kNoFace = example("dogs.jpg");

class FrameFace : public window_tests::PhotoCommands {
 protected:
  ui::Control* button() const { return dlg->GetDlgItem(IDC_FRAME_FACE); }
  std::string note() const { return dlg->GetDlgItemText(IDC_FACE_NOTE); }

  // Lets every search end and its answer reach the window.
  void waitForFaces() {
    for (int waited = 0; waited < 60000 && dlg->lookingForFaces(); waited += 20) {
      testing_support::wait(20);
    }
    ASSERT_FALSE(dlg->lookingForFaces()) << "the search never answered";
    testing_support::processEvents();
  }
  void pressFrameFace() {
    press(IDC_FRAME_FACE);
    waitForFaces();
  }

  // The framings of the faces of the photo being edited, as the shared search gives them.
  std::vector<Framing> expectedFramings() const {
    const ToolkitBitmap& picture = *dlg->editor().picture();
    std::vector<Framing> framings;
    for (const FaceFraming& face : findFaceFramings(picture, bitmapSize(picture))) {
      framings.push_back(face.framing);
    }
    return framings;
  }

  // The framing the slider and the scroll bars show; the editor must show the same.
  Framing shown() const {
    const Framing controls{dlg->item<ui::Trackbar>(IDC_ZOOM)->GetPos(),
                           dlg->item<ui::ScrollBar>(IDC_PAN_HORIZONTAL)->GetScrollPos(),
                           dlg->item<ui::ScrollBar>(IDC_PAN_VERTICAL)->GetScrollPos()};
    const Framing editor{dlg->editor().zoom(), dlg->editor().pan(PanAxis::Horizontal),
                         dlg->editor().pan(PanAxis::Vertical)};
    EXPECT_EQ(controls, editor) << "the controls and the preview disagree";
    return controls;
  }
};

TEST_F(FrameFace, IsEnabledOnlyWhileAPhotoIsEdited) {
  EXPECT_FALSE(button()->IsWindowEnabled());
  addImage(kOneFace);
  EXPECT_TRUE(button()->IsWindowEnabled());
  press(IDC_FINALIZE_IMAGE);
  EXPECT_TRUE(button()->IsWindowEnabled()) << "the finalized photo is still edited";
  select({0});
  responder.answers.push_back(ui::IDYES);
  press(IDC_REMOVE_IMAGE);
  ASSERT_EQ(list()->GetItemCount(), 0);
  EXPECT_FALSE(button()->IsWindowEnabled());
}

// The framing of the face goes to the controls and the preview, and the finalized crop is the
// record quendrel-cli make --frame face writes for the same file.
TEST_F(FrameFace, FramesTheFaceAsQuendrelCliDoes) {
  addImage(kOneFace);
  const std::vector<Framing> expected = expectedFramings();
  ASSERT_EQ(expected.size(), 1u);
  ASSERT_NE(expected[0], (Framing{0, 0, 0})) << "the face must move the start";
  pressFrameFace();
  EXPECT_EQ(shown(), expected[0]);
  EXPECT_EQ(note(), "");
  EXPECT_FALSE(dlg->busyCursorShown());
  EXPECT_TRUE(responder.messages.empty());

  PhotoEditor framed;
  ToolkitBitmap copy = *dlg->editor().picture();
  framed.edit(copy, expected[0].zoom, expected[0].panX, expected[0].panY);
  EXPECT_EQ(
      std::vector<std::uint8_t>(dlg->editor().preview().pixels().begin(),
                                dlg->editor().preview().pixels().end()),
      std::vector<std::uint8_t>(framed.preview().pixels().begin(), framed.preview().pixels().end()))
      << "the preview shows the framing";

  press(IDC_FINALIZE_IMAGE);
  responder.files.push_back(path("window.pdb"));
  press(IDC_SAVE);
  ASSERT_TRUE(responder.messages.empty()) << responder.messages.front().text;
  std::string errors;
  ASSERT_EQ(
      testing_support::runCli({"make", path("cli.pdb"), kOneFace, "--frame", "face"}, dir, errors),
      0)
      << errors;
  EXPECT_EQ(resourcesById(readFile(path("window.pdb"))), resourcesById(readFile(path("cli.pdb"))));
}

// Alt with the button's letter frames from the keyboard, as the click does.
TEST_F(FrameFace, ItsLetterPressesIt) {
  addImage(kOneFace);
  const std::vector<Framing> expected = expectedFramings();
  ASSERT_EQ(expected.size(), 1u);
  ASSERT_TRUE(testing_support::activate(*dlg));
  testing_support::pressKey(*dlg, testing_support::Key::C, testing_support::kAlt);
  // A mnemonic presses its button visibly, which clicks a moment later.
  for (int waited = 0; waited < 2000 && !dlg->lookingForFaces(); waited += 20) {
    testing_support::wait(20);
  }
  waitForFaces();
  EXPECT_EQ(shown(), expected[0]);
}

// Each press moves on to the next face by size, and after the last back to the first; the user
// may move the controls in between.
TEST_F(FrameFace, PressedAgainGoesRoundTheFacesBySize) {
  addImage(kTwoFaces);
  const std::vector<Framing> expected = expectedFramings();
  ASSERT_EQ(expected.size(), 2u);
  ASSERT_NE(expected[0], expected[1]);
  pressFrameFace();
  EXPECT_EQ(shown(), expected[0]);
  zoomAndPan(5, 6, 7);
  pressFrameFace();
  EXPECT_EQ(shown(), expected[1]);
  pressFrameFace();
  EXPECT_EQ(shown(), expected[0]);
}

// Without a face a note says so, in the window, and nothing moves; the note goes with the next
// move of the user's.
TEST_F(FrameFace, NoFaceLeavesANoteAndEverythingWhereItWas) {
  addImage(kNoFace);
  ASSERT_TRUE(expectedFramings().empty());
  zoomAndPan(20, 30, 40);
  pressFrameFace();
  EXPECT_EQ(shown(), (Framing{20, 30, 40}));
  EXPECT_EQ(note(), "No face found");
  EXPECT_TRUE(responder.messages.empty()) << "no message box";
  dlg->OnHScroll(ui::SB_LINERIGHT, 0, dlg->item<ui::ScrollBar>(IDC_PAN_HORIZONTAL));
  EXPECT_EQ(note(), "");
}

// The window closed while a search runs waits for it instead of leaving it to post its answer to
// a window that is gone.
TEST_F(FrameFace, ClosingWhileSearchingEndsCleanly) {
  addImage(kOneFace);
  press(IDC_FRAME_FACE);
  ASSERT_TRUE(dlg->lookingForFaces());
  dlg.reset();
  testing_support::processEvents();
  EXPECT_TRUE(responder.messages.empty());
}

// What the user does while the search runs, to the photo that is searched.
enum class Meanwhile { kFinalize, kRemove };
struct MeanwhileCase {
  const char* name;
  Meanwhile act;
};
void PrintTo(const MeanwhileCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameFaceMeanwhile : public FrameFace, public ::testing::WithParamInterface<MeanwhileCase> {};

// An answer about a picture that is no longer edited is dropped: nothing moves, no note, no
// message, and the pointer is no longer busy.
TEST_P(FrameFaceMeanwhile, DropsTheAnswerForTheOldPicture) {
  addImage(kOneFace);
  press(IDC_FRAME_FACE);
  ASSERT_TRUE(dlg->lookingForFaces()) << "the answer came before the user could act";
  EXPECT_TRUE(dlg->busyCursorShown());
  press(IDC_FINALIZE_IMAGE);
  if (GetParam().act == Meanwhile::kRemove) {
    select({0});
    responder.answers.push_back(ui::IDYES);
    press(IDC_REMOVE_IMAGE);
    ASSERT_EQ(list()->GetItemCount(), 0);
  }
  EXPECT_FALSE(dlg->busyCursorShown());
  const Framing before = shown();
  const std::size_t messages = responder.messages.size();
  waitForFaces();
  EXPECT_EQ(shown(), before);
  EXPECT_EQ(note(), "");
  EXPECT_EQ(responder.messages.size(), messages) << "no message about the answer";
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameFaceMeanwhile,
                         ::testing::Values(MeanwhileCase{"Finalized", Meanwhile::kFinalize},
                                           MeanwhileCase{"Removed", Meanwhile::kRemove}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
