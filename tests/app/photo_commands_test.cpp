// The whole job in the window: adding, replacing and finalizing photos, choosing one from the
// list, opening and saving databases. File dialogs and message boxes are answered by a script;
// everything else is the real window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "app/photo_editor_app.h"
#include "app/photo_editor_dlg.h"
#include "app/resources.h"
#include "photodb/palm_palette.h"
#include "tests/app/photo_commands_fixture.h"
#include "tests/app/test_support.h"
#include "tests/common/file_bytes.h"
#include "tests/common/platform.h"
#include "tests/common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using testing_support::BarPart;
using testing_support::Key;
using testing_support::pixelAt;
using testing_support::rgbOf;
using testing_support::ScriptedResponder;
using window_tests::PhotoCommands;

using test_files::readFile;
using test_files::resourcesById;

// Three pictures of different formats and sizes, each zoomed, panned and finalized, saved, and
// opened again; the records are the ones quendrel-cli writes for the same crops.
TEST_F(PhotoCommands, AddFinalizeSaveAndOpenAgain) {
  // The same zoom and pan values go to the window through zoomAndPan and to the command-line tool
  // as arguments, so one row describes one crop for both.
  struct Photo {
    std::string file;
    int zoom, panX, panY;
  };
  // The fixture chooses the file writer by the extension, so these names also choose JPEG, PNG and
  // GIF. The last picture is smaller than the 160 x 160 crop on both sides, and the pans include
  // both ends, 0 and 100.
  const std::vector<Photo> photos = {{picture("wide.jpg", 640, 480), 30, 80, 20},
                                     {picture("tall.png", 300, 500), 0, 50, 100},
                                     {picture("small.gif", 60, 40), 100, 0, 70}};
  for (const Photo& photo : photos) {
    // Add puts the window into its editing state, where Add, Save, Replace and the list are
    // disabled. The Finalize at the end of each round is what lets the next round add a photo.
    addImage(photo.file);
    EXPECT_TRUE(commandsEnabled(false));
    zoomAndPan(photo.zoom, photo.panX, photo.panY);
    press(IDC_FINALIZE_IMAGE);
    EXPECT_TRUE(commandsEnabled(true));
    // After Finalize the editor holds the crop itself and no longer the whole picture that was
    // added.
    EXPECT_EQ(bitmapSize(*dlg->editor().picture()), (BitmapSize{160, 160}));
  }
  EXPECT_EQ(itemTexts(),
            (std::vector<std::string>{photos[0].file, photos[1].file, photos[2].file}));
  // An empty window counts from 2000, so the first photo takes 2001.
  EXPECT_EQ(photoIds(), (std::vector<std::int32_t>{2001, 2002, 2003}));
  EXPECT_EQ(list()->GetSelectedCount(), 0);

  responder.files.push_back(path("saved.pdb"));
  press(IDC_SAVE);
  ASSERT_TRUE(responder.messages.empty()) << responder.messages.front().text;
  const auto& request = responder.fileRequests.back();
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.options.defaultExtension, ".pdb");
  EXPECT_TRUE(request.options.overwritePrompt);
  ASSERT_EQ(request.options.filters.size(), 1u);
  EXPECT_EQ(request.options.filters[0].name, "PDB File (*.pdb)");
  // 80 bytes are the 78-byte database header and 2 bytes more. Each photo adds two 10-byte record
  // entries, a picture of 16 + 160 * 160 = 25616 bytes and a thumbnail of 16 + 78 * 78 = 6100
  // bytes: 20 + 25616 + 6100 = 31736.
  EXPECT_EQ(fs::file_size(path("saved.pdb")), 80u + 3u * 31736u);
  EXPECT_EQ(itemTexts().size(), 3u) << "saving changes nothing";

  // The command-line tool makes the same records from the same files and crops.
  std::map<unsigned, std::string> cliRecords;
  // Each run writes a database of a single photo, so the three outputs share the same record
  // numbers and have to be shifted before they can be put together.
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const std::string out = path("cli" + std::to_string(i) + ".pdb");
    std::string errors;
    ASSERT_EQ(testing_support::runCli(
                  {"make", out, photos[i].file, "--zoom", std::to_string(photos[i].zoom), "--pan",
                   std::to_string(photos[i].panX) + "," + std::to_string(photos[i].panY)},
                  dir, errors),
              0)
        << errors;
    for (const auto& [id, bytes] : resourcesById(readFile(out))) {
      // Adding the photo's index gives its records the numbers the window gave them: for the third
      // photo, i = 2, the records 2001 and 4001 become 2003 and 4003.
      cliRecords[id + static_cast<unsigned>(i)] = bytes;
    }
  }
  // The comparison is by record number and record bytes. Whatever else the files hold, such as
  // their headers, may differ.
  EXPECT_EQ(resourcesById(readFile(path("saved.pdb"))), cliRecords);

  // Open it again: items Img 0.., the first photo current but not selected, zoom and pan at 0.
  zoomAndPan(40, 10, 10);
  // Finalize had already put zoom and pan back to 0. The values set just before make the checks
  // for 0 below prove that the open resets them.
  responder.files.push_back(path("saved.pdb"));
  press(IDC_OPEN_IMAGEDB);
  EXPECT_EQ(itemTexts(), (std::vector<std::string>{"Img 0", "Img 1", "Img 2"}));
  EXPECT_EQ(list()->GetSelectedCount(), 0);
  EXPECT_EQ(dlg->editor().picture(), dlg->photos().first()->image.get());
  // The crops held before the save have four bytes per pixel, so 8 bits show that this picture
  // came from the stored record.
  EXPECT_EQ(dlg->editor().picture()->bitsPerPixel(), 8);
  EXPECT_EQ(dlg->editor().zoom(), 0);
  EXPECT_EQ(dlg->editor().pan(PanAxis::Horizontal), 0);
  EXPECT_EQ(dlg->editor().pan(PanAxis::Vertical), 0);
  std::vector<std::int32_t> ids = photoIds();
  // Sorted so that the check is about which numbers were loaded and does not depend on the order
  // in which the photos come back.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::int32_t>{2001, 2002, 2003}));
  const auto& openRequest = responder.fileRequests.back();
  // The index counts from 1: with 2 the dialog starts at the second filter, filters[1].
  EXPECT_EQ(openRequest.options.filterIndex, 2);
  EXPECT_EQ(openRequest.options.filters[1].name, "PRC Files");
  EXPECT_EQ(openRequest.options.filters[1].patterns, "*.pdb");

  // Numbers continue above the largest one loaded.
  addImage(photos[1].file);
  EXPECT_EQ(dlg->photos().at(3)->photoId, 2004);
}

TEST_F(PhotoCommands, ASmallPictureIsEnlargedAndTheImageDialogHasItsFilters) {
  addImage(picture("small.png", 40, 20));
  // The shorter side is brought up to 160 and the proportions stay: 160 / 20 = 8, and 8 * 40 =
  // 320.
  EXPECT_EQ(bitmapSize(*dlg->editor().picture()), (BitmapSize{320, 160}));
  const auto& request = responder.fileRequests.back();
  EXPECT_FALSE(request.save);
  EXPECT_EQ(request.options.filterIndex, 2);
  ASSERT_EQ(request.options.filters.size(), 2u);
  EXPECT_EQ(request.options.filters[0].name, "All");
  EXPECT_EQ(request.options.filters[0].patterns, "*.*");
  EXPECT_EQ(request.options.filters[1].name, "Images");
  const std::string& patterns = request.options.filters[1].patterns;
  EXPECT_TRUE(patterns.starts_with("*.bmp;*.jpg;*.png;*.gif;*.tif;*.tiff;*.giff;*.jpeg;*.psd;"))
      << patterns;
  // Every picture the toolkit reads among the fixtures is shown under "Images".
  int formats = 0;
  // The folder decides what is tested: a new fixture that the toolkit can decode also needs its
  // extension among the dialog's patterns.
  for (const auto& fixture : fs::directory_iterator(QUENDREL_TEST_DATA_DIR "/images")) {
    ToolkitBitmap decoded;
    try {
      // Decoding is the test of whether the toolkit reads a file. One that throws PLTextException
      // is skipped, since the dialog need not offer it.
      decodeImageFile(fixture.path().string(), decoded);
    } catch (const PLTextException&) {
      continue;
    }
    ++formats;
    const std::string pattern = "*" + fixture.path().extension().string();
    // Semicolons around both strings make this a comparison of whole patterns. Without them
    // "*.tif" would also be found inside "*.tiff". The comparison is case-sensitive.
    EXPECT_NE((";" + patterns + ";").find(";" + pattern + ";"), std::string::npos)
        << fixture.path().filename() << " is hidden by " << patterns;
  }
  // Counts decoded files, so that an empty folder, or one where nothing decodes, cannot let the
  // loop pass without having checked anything.
  EXPECT_GT(formats, 20);
}

TEST_F(PhotoCommands, AFileThatIsNotAnImageChangesNothing) {
  // The stream is a temporary and closes at the end of this statement, so the text is on disk
  // before the window reads the file.
  std::ofstream(path("notes.jpg")) << "just text";
  addImage(path("notes.jpg"));
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text,
            "File doesn't seem to be a valid image\n" + path("notes.jpg"));
  EXPECT_EQ(responder.messages[0].type, ui::MB_OK | ui::MB_ICONEXCLAMATION);
  EXPECT_TRUE(dlg->photos().empty());
  EXPECT_EQ(list()->GetItemCount(), 0);
  EXPECT_TRUE(commandsEnabled(true));
  // The refused file used up no number: the next photo would still get 2001.
  EXPECT_EQ(dlg->lastPhotoId(), 2000);
}

// A valid picture whose working picture at zoom 100 would pass the toolkit's pixel limit: 16000
// x 2 enlarges to 1280000 x 160, and to 6400000 x 800 at zoom 100. Add and Replace refuse it
// with the reason under the message, and nothing changes.
TEST_F(PhotoCommands, APictureTooLargeToZoomIsRefusedWithTheReason) {
  // The enlarged picture alone has 1280000 * 160 = 204800000 pixels, still under 2^28 = 268435456.
  // Only the working picture at zoom 100, with 25 times as many, passes the limit, so the refusal
  // has to look ahead to the largest zoom.
  const std::string strip = picture("strip.png", 16000, 2);
  const std::string message =
      "File doesn't seem to be a valid image\n" + strip + "\nThe picture is too large.";
  addImage(strip);
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, message);
  EXPECT_EQ(responder.messages[0].type, ui::MB_OK | ui::MB_ICONEXCLAMATION);
  EXPECT_TRUE(dlg->photos().empty());
  EXPECT_EQ(list()->GetItemCount(), 0);
  EXPECT_TRUE(commandsEnabled(true));
  EXPECT_EQ(dlg->lastPhotoId(), 2000);

  addImage(picture("photo.png", 200, 200));
  press(IDC_FINALIZE_IMAGE);
  // Replace needs exactly one selected item; without this it would stop at its own message before
  // reading the strip.
  select({0});
  const ToolkitBitmap* before = dlg->editor().picture();
  responder.files.push_back(strip);
  press(IDC_REPLACE_IMAGE);
  ASSERT_EQ(responder.messages.size(), 2u);
  EXPECT_EQ(responder.messages[1].text, message);
  // The same address as before: the old picture is still the photo's own, so the refusal came
  // before anything was exchanged.
  EXPECT_EQ(dlg->editor().picture(), before);
  EXPECT_EQ(itemTexts(), (std::vector<std::string>{path("photo.png")}));
  EXPECT_TRUE(commandsEnabled(true));
}

TEST_F(PhotoCommands, ACancelledDialogChangesNothing) {
  // An empty optional in the script stands for a dialog closed without choosing a file.
  responder.files.push_back(std::nullopt);
  press(IDC_ADD_IMAGE);
  EXPECT_TRUE(dlg->photos().empty());
  EXPECT_TRUE(commandsEnabled(true));
  EXPECT_TRUE(responder.messages.empty());
}

// Replace acts on the current photo, and only with exactly one item selected.
struct ReplaceCase {
  const char* name;
  // Positions in the list, counted from 0. The test adds two photos, so 0 and 1 are the valid
  // values.
  std::vector<int> selected;
  bool replaces;
};
// GoogleTest finds this function by the parameter's type and uses it to show the case in its
// output; without it the struct would be printed as raw bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) {
  *os << c.name;
}

class Replace : public PhotoCommands, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(Replace, NeedsExactlyOneSelectedItem) {
  addImage(picture("first.png", 200, 200));
  press(IDC_FINALIZE_IMAGE);
  addImage(picture("second.png", 300, 200));
  press(IDC_FINALIZE_IMAGE);
  for (int i = 0; i < 2; ++i) {
    // Sets both items either way, so that a selection left over from the steps before cannot count
    // towards a case.
    list()->SetItemSelected(
        i, std::count(GetParam().selected.begin(), GetParam().selected.end(), i) != 0);
  }
  // Taken after the selection, because selecting an item can change the picture shown. It is
  // compared only where nothing is replaced; a replacement may free the bitmap it points to.
  ToolkitBitmap* before = dlg->editor().picture();
  const std::string replacement = picture("replacement.png", 400, 400);
  // Queued for the refused cases too. If a dialog did open there, it would get an answer and show
  // up in the count of requests below.
  responder.files.push_back(replacement);
  press(IDC_REPLACE_IMAGE);
  if (GetParam().replaces) {
    EXPECT_TRUE(responder.messages.empty());
    // The photo selected (the second) got the new picture and keeps its number.
    EXPECT_EQ(itemTexts()[1], replacement);
    // Replace keeps the new picture at its full size, as Add does for a picture this large. The
    // crop to 160 x 160 comes with Finalize.
    EXPECT_EQ(bitmapSize(*dlg->photos().at(1)->image), (BitmapSize{400, 400}));
    EXPECT_EQ(dlg->photos().at(1)->photoId, 2002);
    EXPECT_EQ(dlg->editor().picture(), dlg->photos().at(1)->image.get());
    EXPECT_TRUE(commandsEnabled(false));
    EXPECT_EQ(list()->GetSelectedCount(), 0) << "the new item is not selected";
  } else {
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_EQ(responder.messages[0].text, "Please add/select an image first");
    // The two requests are those of the two Adds above.
    EXPECT_EQ(responder.fileRequests.size(), 2u) << "no file dialog";
    EXPECT_EQ(dlg->editor().picture(), before);
    EXPECT_TRUE(commandsEnabled(true));
  }
}

// The last argument names the tests after the cases. GoogleTest accepts only letters, digits and
// underscores in these names, and each has to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, Replace,
                         ::testing::Values(ReplaceCase{"One", {1}, true},
                                           ReplaceCase{"None", {}, false},
                                           ReplaceCase{"Two", {0, 1}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhotoCommands, ReplaceWithoutAPhotoAsksForOne) {
  press(IDC_REPLACE_IMAGE);
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, "Please add/select an image first");
}

TEST_F(PhotoCommands, SelectingAnItemShowsItsPhotoAtZoomZero) {
  addImage(picture("first.png", 200, 200));
  press(IDC_FINALIZE_IMAGE);
  addImage(picture("second.png", 300, 200));
  press(IDC_FINALIZE_IMAGE);
  // Moves zoom and pan away from 0 so that the reset by the selection below can be seen.
  zoomAndPan(50, 30, 30);
  select({0});
  EXPECT_EQ(dlg->editor().picture(), dlg->photos().at(0)->image.get());
  EXPECT_EQ(dlg->editor().zoom(), 0);
  EXPECT_EQ(dlg->editor().pan(PanAxis::Horizontal), 0);

  // Ctrl-click on the first of two selected items leaves the second selected: it is shown.
  list()->SetItemSelected(1, true);
  // Item 1 joined the selection before item 0 leaves it, so the list is at no moment without a
  // selected item, and what remains is the single item 1.
  list()->SetItemSelected(0, false);
  EXPECT_EQ(dlg->editor().picture(), dlg->photos().at(1)->image.get());
}

TEST_F(PhotoCommands, SaveWithAnEmptyListAsksForPhotos) {
  press(IDC_SAVE);
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, "Please add or open an Image DB first");
  EXPECT_TRUE(responder.fileRequests.empty()) << "no save dialog";
  // Enter reaches the same command.
  testing_support::pressKey(*dlg, Key::Return);
  EXPECT_EQ(responder.messages.size(), 2u);
}

TEST_F(PhotoCommands, OpenOfAFileThatIsNotADatabaseKeepsEverything) {
  addImage(picture("first.png", 200, 200));
  press(IDC_FINALIZE_IMAGE);
  std::ofstream(path("notes.pdb")) << "not a database";
  ToolkitBitmap* before = dlg->editor().picture();
  // Answers to message boxes and files for dialogs wait in separate queues. The order of these two
  // lines does not matter; the order within each queue does.
  responder.answers.push_back(ui::IDYES);  // the unsaved photo may go
  responder.files.push_back(path("notes.pdb"));
  press(IDC_OPEN_IMAGEDB);
  EXPECT_EQ(dlg->editor().picture(), before);
  EXPECT_EQ(itemTexts(), std::vector<std::string>{path("first.png")});
  EXPECT_EQ(dlg->lastPhotoId(), 2001);
  ASSERT_EQ(responder.messages.size(), 2u) << "the question about unsaved photos, then why";
  EXPECT_EQ(responder.messages[0].text, "Discard the unsaved photos?");
  EXPECT_EQ(responder.messages[1].text, path("notes.pdb") + " is not a photo database.");
  // Yes to the question only lets the open go on. The photos are given up when a database has been
  // read, so after this failure they are still here and still unsaved.
  EXPECT_TRUE(dlg->hasUnsavedPhotos());
}

TEST_F(PhotoCommands, OpenWhileEditingLeavesTheCommandsDisabled) {
  addImage(picture("first.png", 200, 200));
  press(IDC_FINALIZE_IMAGE);
  // Saving here gives the test a database to open and leaves the second photo as the only unsaved
  // one.
  responder.files.push_back(path("db.pdb"));
  press(IDC_SAVE);
  addImage(picture("second.png", 200, 300));
  ASSERT_TRUE(commandsEnabled(false));
  responder.answers.push_back(ui::IDYES);  // the added photo may go
  responder.files.push_back(path("db.pdb"));
  press(IDC_OPEN_IMAGEDB);
  EXPECT_EQ(itemTexts(), std::vector<std::string>{"Img 0"});
  // Open replaces the photos but does not end the editing state that the Add began; it takes a
  // Finalize to enable the commands again.
  EXPECT_TRUE(commandsEnabled(false));
  press(IDC_FINALIZE_IMAGE);
  EXPECT_TRUE(commandsEnabled(true));
}

// A failed save shows its message and keeps the photos; the file on disk stays as it was.
TEST_F(PhotoCommands, AFailedSaveKeepsThePhotos) {
  addImage(picture("first.png", 200, 200));
  press(IDC_FINALIZE_IMAGE);
  // Makes taken.pdb a folder with another folder in it, so the save cannot put a file in its
  // place. The inner folder lets the test see afterwards that nothing was removed.
  fs::create_directories(path("taken.pdb/inside"));
  responder.files.push_back(path("taken.pdb"));
  press(IDC_SAVE);
  ASSERT_EQ(responder.messages.size(), 1u);
  // The sentence, then the system's reason on a line of its own.
  const std::string& text = responder.messages[0].text;
  const std::string sentence = "I cannot write " + path("taken.pdb");
  // One character more than the sentence is compared, so the line break after it is checked too.
  EXPECT_EQ(text.substr(0, sentence.size() + 1), sentence + "\n") << text;
  EXPECT_GT(text.size(), sentence.size() + 1) << "no reason";
  EXPECT_EQ(dlg->photos().size(), 1u);
  EXPECT_TRUE(fs::is_directory(path("taken.pdb/inside")));
  EXPECT_TRUE(commandsEnabled(true));
}

// Paths are taken at any length.
TEST_F(PhotoCommands, ALongPathIsAccepted) {
  // Two folders of 120 characters stay within what file systems allow for one name, while together
  // with the rest they take the whole path past 260 characters, the classic Windows limit.
  std::string sub = std::string(120, 'd');
  fs::create_directories(dir / sub / sub);
  const std::string file = (dir / sub / sub / "photo.png").string();
  ASSERT_GT(file.size(), 260u);
  writePngFile(file, testing_support::positionPicture(200, 200));
  addImage(file);
  EXPECT_EQ(itemTexts(), std::vector<std::string>{file});
}

// The Ready and Editing states after each command, from a window holding one finalized photo
// that is selected, and a saved database of it.
class CommandState;
// The command gets the running test as its argument, so a case can be written as a lambda in the
// list below although the window does not exist yet when the list is built.
struct StateCase {
  const char* name;
  std::function<void(CommandState&)> command;
  bool ready;
};
void PrintTo(const StateCase& c, std::ostream* os) {
  *os << c.name;
}

// The fixture's helpers are protected, and the lambdas of the cases are not members of it. The
// public methods here pass their calls on to those helpers.
class CommandState : public PhotoCommands, public ::testing::WithParamInterface<StateCase> {
 public:
  // The save matters to the cases as well: with nothing unsaved, OpenImageDb is not asked about
  // discarding photos. The selection is what ReplaceImage needs to go ahead.
  void prepare() {
    addImage(picture("first.png", 200, 200));
    press(IDC_FINALIZE_IMAGE);
    responder.files.push_back(path("db.pdb"));
    press(IDC_SAVE);
    select({0});
    ASSERT_TRUE(commandsEnabled(true));
  }
  void addFile(const std::string& file) { addImage(file); }
  void pressButton(int id) { press(id); }
  // Answers the next file dialog, not a message box; an empty optional cancels it.
  void answer(std::optional<std::string> file) { responder.files.push_back(std::move(file)); }
  void discardUnsaved() { responder.answers.push_back(ui::IDYES); }
  std::string at(const std::string& name) { return path(name); }
  std::string image(const std::string& name) { return picture(name, 180, 240); }
};

TEST_P(CommandState, FollowsTheCommand) {
  prepare();
  GetParam().command(*this);
  EXPECT_TRUE(commandsEnabled(GetParam().ready));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandState,
    ::testing::Values(StateCase{"AddImage",
                                [](CommandState& c) { c.addFile(c.image("second.png")); }, false},
                      StateCase{"AddCancelled",
                                [](CommandState& c) {
                                  c.answer(std::nullopt);
                                  c.pressButton(IDC_ADD_IMAGE);
                                },
                                true},
                      StateCase{"AddNotAnImage",
                                [](CommandState& c) {
                                  // The extension is that of an image, so the refusal has to come
                                  // from the content.
                                  std::ofstream(c.at("text.png")) << "text";
                                  c.addFile(c.at("text.png"));
                                },
                                true},
                      StateCase{"ReplaceImage",
                                [](CommandState& c) {
                                  c.answer(c.image("other.png"));
                                  c.pressButton(IDC_REPLACE_IMAGE);
                                },
                                false},
                      StateCase{"AddThenFinalize",
                                [](CommandState& c) {
                                  c.addFile(c.image("second.png"));
                                  c.pressButton(IDC_FINALIZE_IMAGE);
                                },
                                true},
                      StateCase{"FinalizeAlone",
                                [](CommandState& c) { c.pressButton(IDC_FINALIZE_IMAGE); }, true},
                      StateCase{"Save",
                                [](CommandState& c) {
                                  c.answer(c.at("again.pdb"));
                                  c.pressButton(IDC_SAVE);
                                },
                                true},
                      StateCase{"OpenImageDb",
                                [](CommandState& c) {
                                  c.answer(c.at("db.pdb"));
                                  c.pressButton(IDC_OPEN_IMAGEDB);
                                },
                                true},
                      StateCase{"OpenWhileEditing",
                                [](CommandState& c) {
                                  c.addFile(c.image("second.png"));
                                  // The photo just added is unsaved, so this open asks first. The
                                  // OpenImageDb case above needs no such answer, because prepare
                                  // has saved.
                                  c.discardUnsaved();
                                  c.answer(c.at("db.pdb"));
                                  c.pressButton(IDC_OPEN_IMAGEDB);
                                },
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture whose zoomed copy would pass the toolkit's size limit: the zoom reports it and leaves
// the photo and the window as they were. (Finalize works at the zoom the preview shows, which was
// made; its own failure is the editor's, tested there.)
TEST_F(PhotoCommands, AZoomTooLargeForMemoryIsReportedAndUndone) {
  auto picture = std::make_unique<ToolkitBitmap>();
  // 160 × 70000 fits; five times that (800 × 350000) is above 2^28 pixels.
  createBitmap(*picture, 160, 70000, 8, false, {});
  // The window takes over the bitmap in the next line. This address is kept to recognise the
  // picture later and stays valid as long as the photo keeps it, which the assertion below
  // confirms.
  ToolkitBitmap* tall = picture.get();
  // Hands the bitmap over directly, without a file or a dialog. Its shorter side is 160 already,
  // so it needs no enlarging and stays the same object in the editor.
  dlg->addPicture(std::move(picture), "tall");
  ASSERT_EQ(dlg->editor().picture(), tall);

  zoomAndPan(100, 0, 0);
  ASSERT_EQ(responder.messages.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix; the reason after the line break is left open.
  EXPECT_EQ(responder.messages[0].text.rfind("The picture could not be prepared\n", 0), 0u)
      << responder.messages[0].text;
  EXPECT_EQ(dlg->editor().zoom(), 0);
  // The slider had been released at 100. It has to go back together with the editor, or the
  // control would show a zoom that the preview does not have.
  EXPECT_EQ(dlg->item<ui::Trackbar>(IDC_ZOOM)->GetPos(), 0);
  EXPECT_EQ(bitmapSize(dlg->editor().working()), (BitmapSize{160, 70000}));
  EXPECT_EQ(bitmapSize(*tall), (BitmapSize{160, 70000}));
  // Still the editing state of the added photo, which the failed zoom neither finalized nor
  // dropped.
  EXPECT_TRUE(commandsEnabled(false));
}

// Dropping files on the window, as from a file manager.
TEST_F(PhotoCommands, DroppingAFileAddsOrOpensIt) {
  ASSERT_TRUE(testing_support::acceptsDroppedFiles(*dlg));
  const auto drop = [this](const std::vector<std::string>& files) { dropFiles(files); };
  const std::string first = picture("first.png", 200, 200);
  drop({first});
  EXPECT_EQ(itemTexts(), std::vector<std::string>{first});
  EXPECT_TRUE(commandsEnabled(false));
  const std::string second = picture("second.png", 200, 200);
  drop({second});
  EXPECT_EQ(dlg->photos().size(), 1u) << "a photo is being edited: the drop waits";
  EXPECT_EQ(dlg->GetDlgItem(IDC_WAITING_FILES)->GetWindowText(), "1 more to add");
  // This one press does two things: it finishes the first photo and takes the waiting one in,
  // which is then being edited itself. That is why a second Finalize follows below.
  press(IDC_FINALIZE_IMAGE);
  EXPECT_EQ(itemTexts(), (std::vector<std::string>{first, second})) << "added at the Finalize";
  EXPECT_EQ(dlg->GetDlgItem(IDC_WAITING_FILES)->GetWindowText(), "");
  press(IDC_FINALIZE_IMAGE);

  responder.files.push_back(path("db.pdb"));
  press(IDC_SAVE);
  // Adds a photo after the save, so that dropping the database has something unsaved to ask about.
  // The database itself holds the two photos saved before.
  addImage(first);
  press(IDC_FINALIZE_IMAGE);
  responder.answers.push_back(ui::IDYES);  // the finalized photo may go
  drop({path("db.pdb")});
  EXPECT_EQ(itemTexts(), (std::vector<std::string>{"Img 0", "Img 1"}));
}

// Files named on the command line are opened from inside the window's run: a picture is added,
// and a file that is not one is reported over the window, which stays up.
TEST_F(PhotoCommands, FilesOnTheCommandLineOpenInTheShownWindow) {
  std::ofstream(path("notes.png")) << "just text";
  for (const std::string& file : {picture("first.png", 200, 200), path("notes.png")}) {
    // The responder serves both rounds, so the message of one round must not be counted in the
    // next.
    responder.messages.clear();
    CPhotoEditorApp app;
    app.arguments = {file};
    std::size_t photos = 0;
    bool shown = false;
    // Looks once the program's own start-up work in the run is done, then closes the window.
    testing_support::whenModalShown([&](ui::Dialog*) {
      testing_support::whenModalShown([&](ui::Dialog* window) {
        ASSERT_NE(window, nullptr);
        shown = window->IsWindowVisible();
        // Copied out here because the window belongs to the run and cannot be asked once
        // InitInstance has returned.
        photos = dynamic_cast<CPhotoEditorDlg&>(*window).photos().size();
        // InitInstance runs the window modally and returns only when it has ended; without this
        // call the test would hang.
        window->EndDialog(ui::IDCANCEL);
      });
    });
    // False is the normal result: the whole run took place inside the call, and no message loop is
    // to follow it.
    EXPECT_FALSE(app.InitInstance());
    // Also fails when the callback did not run at all, since the flag starts as false.
    EXPECT_TRUE(shown) << file;
    if (file.ends_with("first.png")) {
      EXPECT_EQ(photos, 1u);
      EXPECT_TRUE(responder.messages.empty());
    } else {
      EXPECT_EQ(photos, 0u);
      ASSERT_EQ(responder.messages.size(), 1u);
      EXPECT_EQ(responder.messages[0].text, "File doesn't seem to be a valid image\n" + file);
      EXPECT_TRUE(responder.messages[0].overShownWindow) << "a box without its window";
    }
  }
}

// A picture with transparency is previewed in the colours the save converts, not blended with
// the window behind it: a 60 % transparent red circle on a transparent ground.
TEST_F(PhotoCommands, ThePreviewShowsTheColoursThatAreSaved) {
  ToolkitBitmap circle;
  createBitmap(circle, 300, 200, 32, true, {});
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      std::uint8_t* p = circle.row(y) + 4 * x;
      // Compares squared distances from the centre (150, 100) with the squared radius, which
      // avoids a square root.
      const bool inside = (x - 150) * (x - 150) + (y - 100) * (y - 100) < 70 * 70;
      p[0] = 0;
      p[1] = inside ? 40 : 0;
      p[2] = inside ? 255 : 0;
      // Alpha 102 of 255 is 40 % opaque, the 60 % transparency of the test. The red of 255 is
      // stored as it is, not multiplied by alpha.
      p[3] = inside ? 102 : 0;
    }
  }
  writePngFile(path("circle.png"), circle);
  addImage(path("circle.png"));
  // Taken before Finalize, while the preview still draws the added picture with its transparency;
  // afterwards the editor holds the finished crop.
  const ToolkitBitmap shot = testing_support::grabWindow(*dlg);
  press(IDC_FINALIZE_IMAGE);
  const ToolkitBitmap& saved = *dlg->editor().picture();  // what Save quantizes
  ASSERT_EQ(bitmapSize(saved), (BitmapSize{160, 160}));
  const ui::Rect corner = dlg->GetDlgItem(IDC_PREVIEW)->GetWindowRect();
  int red = 0;
  for (int y = 0; y < 160; ++y) {
    for (int x = 0; x < 160; ++x) {
      const std::uint8_t* p = saved.row(y) + 4 * x;
      // An assertion rather than an expectation, so that a wrong preview gives one message with
      // the first differing place and not up to 25600 of them.
      ASSERT_EQ(pixelAt(shot, corner.x + x, corner.y + y), rgbOf(p)) << x << "," << y;
      red += p[2] == 255 ? 1 : 0;
    }
  }
  // At least a quarter of the crop, more than 6400 pixels, has to be full red. Otherwise the
  // comparison above could pass on a crop of mere ground.
  EXPECT_GT(red, 160 * 160 / 4) << "the crop shows the circle";
}

// Unsaved photos are never lost without a question: each way of leaving them asks first, No
// keeps everything, Yes goes on as without unsaved photos.
enum class Leave { Escape, ExitButton, CloseBox, OpenImageDb, DropDatabase };

struct LeaveCase {
  Leave by;
  int answer;
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
  // Indexed by the value of Leave, so the names have to stay in the order of the enumerators.
  static const char* const names[] = {"Escape", "ExitButton", "CloseBox", "OpenImageDb",
                                      "DropDatabase"};
  *os << names[static_cast<int>(c.by)] << (c.answer == ui::IDYES ? " Yes" : " No");
}

class LeavingUnsaved : public PhotoCommands, public ::testing::WithParamInterface<LeaveCase> {
 protected:
  // Goes the way the case names. Each way ends in the same question when photos are unsaved, so
  // the test queues the answer before it calls this.
  void leave() {
    switch (GetParam().by) {
      case Leave::Escape:
        testing_support::pressKey(*dlg, Key::Escape);
        break;
      case Leave::ExitButton:
        press(IDC_EXIT);
        break;
      case Leave::CloseBox:
        testing_support::clickCloseBox(*dlg);
        break;
      case Leave::OpenImageDb:
        // With the answer No this file stays unused in the queue, as the question comes before the
        // dialog.
        responder.files.push_back(database);
        press(IDC_OPEN_IMAGEDB);
        break;
      case Leave::DropDatabase:
        dropFiles({database});
        break;
    }
  }
  // Relies on the order of Leave: the ways that open a database come last. A new way that closes
  // the window has to be put before OpenImageDb.
  bool opens() const { return GetParam().by >= Leave::OpenImageDb; }

  // Set by the test before it calls leave(), and used only by the two ways that open a database.
  std::string database;
};

TEST_P(LeavingUnsaved, AsksFirstAndNoKeepsThePhotos) {
  addImage(picture("kept.png", 200, 200));
  press(IDC_FINALIZE_IMAGE);
  database = path("db.pdb");
  responder.files.push_back(database);
  press(IDC_SAVE);
  ASSERT_FALSE(dlg->hasUnsavedPhotos());
  addImage(picture("new.png", 240, 180));
  press(IDC_FINALIZE_IMAGE);
  ASSERT_TRUE(dlg->hasUnsavedPhotos());

  responder.answers.push_back(GetParam().answer);
  leave();
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, "Discard the unsaved photos?");
  // The second button, No, is the default, so a hasty Enter keeps the photos.
  EXPECT_EQ(responder.messages[0].type, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2);
  if (GetParam().answer == ui::IDNO) {
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_EQ(itemTexts(), (std::vector<std::string>{path("kept.png"), path("new.png")}));
    EXPECT_TRUE(dlg->hasUnsavedPhotos());
    // The three requests are Add, Save and Add from the preparation.
    EXPECT_EQ(responder.fileRequests.size(), 3u) << "no file dialog after No";
  } else if (opens()) {
    EXPECT_TRUE(dlg->IsWindowVisible());
    // The database was saved before new.png was added, so a single photo comes back, named by its
    // position and not by its file.
    EXPECT_EQ(itemTexts(), std::vector<std::string>{"Img 0"});
    EXPECT_FALSE(dlg->hasUnsavedPhotos());
  } else {
    EXPECT_FALSE(dlg->IsWindowVisible());
    // All three ways of closing end the window with the same result.
    EXPECT_EQ(testing_support::endResult(*dlg), ui::IDCANCEL);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingUnsaved,
                         ::testing::Values(LeaveCase{Leave::Escape, ui::IDNO},
                                           LeaveCase{Leave::Escape, ui::IDYES},
                                           LeaveCase{Leave::ExitButton, ui::IDNO},
                                           LeaveCase{Leave::ExitButton, ui::IDYES},
                                           LeaveCase{Leave::CloseBox, ui::IDNO},
                                           LeaveCase{Leave::CloseBox, ui::IDYES},
                                           LeaveCase{Leave::OpenImageDb, ui::IDNO},
                                           LeaveCase{Leave::OpenImageDb, ui::IDYES},
                                           LeaveCase{Leave::DropDatabase, ui::IDNO},
                                           LeaveCase{Leave::DropDatabase, ui::IDYES}));

// Adding, replacing and finalizing leave unsaved photos; opening and saving leave none, and then
// nothing asks.
TEST_F(PhotoCommands, OnlyChangesSinceTheLastOpenOrSaveAreUnsaved) {
  EXPECT_FALSE(dlg->hasUnsavedPhotos());
  addImage(picture("first.png", 200, 200));
  EXPECT_TRUE(dlg->hasUnsavedPhotos()) << "added";
  press(IDC_FINALIZE_IMAGE);
  responder.files.push_back(path("db.pdb"));
  press(IDC_SAVE);
  EXPECT_FALSE(dlg->hasUnsavedPhotos()) << "saved";
  select({0});
  responder.files.push_back(picture("other.png", 300, 200));
  press(IDC_REPLACE_IMAGE);
  EXPECT_TRUE(dlg->hasUnsavedPhotos()) << "replaced";
  responder.answers.push_back(ui::IDYES);
  responder.files.push_back(path("db.pdb"));
  press(IDC_OPEN_IMAGEDB);
  EXPECT_FALSE(dlg->hasUnsavedPhotos()) << "opened";
  // Zoom and pan are at 0 after the open and the stored picture is 160 x 160, so the crop is the
  // picture itself and there is no change to save.
  press(IDC_FINALIZE_IMAGE);
  EXPECT_FALSE(dlg->hasUnsavedPhotos()) << "finalized as it was: nothing would be lost";
  zoomAndPan(30, 60, 40);
  press(IDC_FINALIZE_IMAGE);
  EXPECT_TRUE(dlg->hasUnsavedPhotos()) << "finalized framed anew";

  // A failed save keeps them unsaved.
  fs::create_directories(path("taken.pdb/inside"));
  responder.files.push_back(path("taken.pdb"));
  press(IDC_SAVE);
  EXPECT_TRUE(dlg->hasUnsavedPhotos()) << "after a failed save";

  responder.files.push_back(path("db.pdb"));
  press(IDC_SAVE);
  // Two messages are there by now, the question before the open and the failed save, so the check
  // is that Escape adds none to them.
  const std::size_t asked = responder.messages.size();
  testing_support::pressKey(*dlg, Key::Escape);
  EXPECT_EQ(responder.messages.size(), asked) << "nothing unsaved, nothing asked";
  EXPECT_FALSE(dlg->IsWindowVisible());
}

// Each row shows its photo's picture and number: after Add (the working picture), after Finalize
// (the crop) and after Open (the photo itself).
TEST_F(PhotoCommands, EachRowShowsItsPictureAndNumber) {
  // Writes a picture file of a single colour and returns its path. The bytes of a pixel are in the
  // order blue, green, red, alpha.
  const auto plain = [this](const std::string& name, std::uint8_t blue, std::uint8_t green,
                            std::uint8_t red) {
    ToolkitBitmap bitmap;
    createBitmap(bitmap, 240, 200, 32, false, {});
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 240; ++x) {
        std::uint8_t* p = bitmap.row(y) + 4 * x;
        p[0] = blue;
        p[1] = green;
        p[2] = red;
        p[3] = 255;
      }
    }
    writePngFile(path(name), bitmap);
    return path(name);
  };
  // Colours of the Palm palette, so that they stay exact through a save and an open.
  const std::vector<testing_support::Rgb> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const testing_support::Rgb c = colours[i];
    addImage(plain("p" + std::to_string(i) + ".png", static_cast<std::uint8_t>(c.blue),
                   static_cast<std::uint8_t>(c.green), static_cast<std::uint8_t>(c.red)));
    // A new photo's row goes to the end of the list, so the photo just added is in row i.
    const ToolkitBitmap added = testing_support::rowPicture(*list(), static_cast<int>(i));
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(pixelAt(added, added.width() / 2, added.height() / 2), c) << "after Add " << i;
    press(IDC_FINALIZE_IMAGE);
  }
  responder.files.push_back(path("three.pdb"));
  press(IDC_SAVE);
  responder.files.push_back(path("three.pdb"));
  press(IDC_OPEN_IMAGEDB);
  ASSERT_EQ(list()->GetItemCount(), 3);
  int position = 0;
  for (const PhotoEntry& entry : dlg->photos()) {
    EXPECT_EQ(list()->GetItemText(position, 0), "Img " + std::to_string(position));
    // The first column holds the name, the second the photo's number.
    EXPECT_EQ(list()->GetItemText(position, 1), std::to_string(entry.photoId));
    const ToolkitBitmap shown = testing_support::rowPicture(*list(), position);
    ASSERT_EQ(bitmapSize(shown), (BitmapSize{kListImageSide, kListImageSide}));
    // Read from its record where the open left it there.
    ToolkitBitmap read;
    // The result may refer to the bitmap passed in, so that bitmap has to live as long as the
    // reference is used.
    const ToolkitBitmap& picture = entry.picture(read);
    const std::uint8_t* p = picture.row(80);  // 8 bits, Palm palette
    // Row 80 and column 80 are the middle of the 160 x 160 picture, compared with the middle of
    // the row's smaller image. As the pictures are of one colour, scaling cannot change the value.
    EXPECT_EQ(pixelAt(shown, kListImageSide / 2, kListImageSide / 2),
              rgbOf(picture.palette()[p[80]]))
        << "row " << position;
    ++position;
  }
}

// After Open a row shows the photo's own stored thumbnail, not its picture scaled down.
TEST_F(PhotoCommands, AfterOpenARowShowsTheStoredThumbnail) {
  addImage(picture("one.png", 200, 200));
  press(IDC_FINALIZE_IMAGE);
  responder.files.push_back(path("one.pdb"));
  press(IDC_SAVE);
  // Paint the thumbnail (resource 2001, 78 × 78 at 8 bits after its 16-byte header) one colour.
  std::string file = readFile(path("one.pdb"));
  const std::uint8_t index = 230;
  // The big-endian count of records is at offset 76 and their entries of 10 bytes start at 78. An
  // entry holds a type of 4 bytes, the number at + 4 and the record's offset at + 6; here the two
  // entries are at 78 and 88.
  for (unsigned i = 0; i < test_files::be16(file, 76); ++i) {
    const std::size_t entry = 78 + 10 * i;
    if (test_files::be16(file, entry + 4) == 2001) {
      const std::size_t pixels = test_files::be32(file, entry + 6) + 16;
      // Overwrites 78 * 78 = 6084 bytes in place. The file keeps its length, so the offsets in the
      // entries stay right.
      std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(pixels), 78 * 78,
                  static_cast<char>(index));
    }
  }
  // Binary mode matters: on Windows, text mode would add a byte to each byte 10 and shift the
  // records.
  std::ofstream(path("one.pdb"), std::ios::binary | std::ios::trunc) << file;
  responder.files.push_back(path("one.pdb"));
  press(IDC_OPEN_IMAGEDB);
  ASSERT_EQ(list()->GetItemCount(), 1);
  const ToolkitBitmap shown = testing_support::rowPicture(*list(), 0);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(pixelAt(shown, kListImageSide / 2, kListImageSide / 2), rgbOf(palmPalette()[index]));
}

// Removing photos: asked once, the selected photos and their records go, the others keep their
// numbers, and the photo after the removed ones is shown.
struct RemoveCase {
  const char* name;
  // Positions in the list before the removal, while shownIndex counts in the list after it.
  std::vector<int> selected;
  bool byKey;
  int answer;
  std::vector<std::int32_t> idsLeft;
  int shownIndex;  // index in the list afterwards of the photo shown; -1 for none
};

void PrintTo(const RemoveCase& c, std::ostream* os) {
  *os << c.name;
}

class RemovePhotos : public PhotoCommands, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(RemovePhotos, RemovesTheSelectedAndKeepsTheOthersNumbers) {
  const RemoveCase& c = GetParam();
  for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
    addImage(picture(name, 200, 180));
    press(IDC_FINALIZE_IMAGE);
  }
  responder.files.push_back(path("four.pdb"));
  // Saved before the removal, so that hasUnsavedPhotos below tells only whether something was
  // removed.
  press(IDC_SAVE);
  EXPECT_FALSE(dlg->GetDlgItem(IDC_REMOVE_IMAGE)->IsWindowEnabled()) << "nothing selected";
  select(c.selected);
  ASSERT_TRUE(dlg->GetDlgItem(IDC_REMOVE_IMAGE)->IsWindowEnabled());
  responder.answers.push_back(c.answer);
  if (c.byKey) {
    // The key goes to the list, not to the window as Escape and Enter do in other tests.
    testing_support::pressKey(*list(), Key::Delete);
  } else {
    press(IDC_REMOVE_IMAGE);
  }
  ASSERT_EQ(responder.messages.size(), 1u);
  const std::string photos = c.selected.size() == 1 ? " selected photo?" : " selected photos?";
  EXPECT_EQ(responder.messages[0].text, "Remove the " + std::to_string(c.selected.size()) + photos);
  EXPECT_EQ(responder.messages[0].type, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2);
  EXPECT_EQ(photoIds(), c.idsLeft);
  EXPECT_EQ(itemTexts().size(), c.idsLeft.size());
  EXPECT_EQ(dlg->hasUnsavedPhotos(), c.answer == ui::IDYES);
  // Below zero the window must be without a current photo; the removed one may not remain in the
  // preview.
  if (c.shownIndex < 0) {
    EXPECT_FALSE(dlg->editor().editing());
  } else {
    EXPECT_EQ(dlg->editor().picture(), dlg->photos().at(c.shownIndex)->image.get());
  }
  EXPECT_TRUE(commandsEnabled(true));

  // The saved database holds exactly the photos left, under their own numbers.
  responder.files.push_back(path("left.pdb"));
  press(IDC_SAVE);
  // With no photos left the save is refused before its dialog opens, so there is no file to read.
  if (c.idsLeft.empty()) {
    EXPECT_EQ(responder.messages.back().text, "Please add or open an Image DB first");
    return;
  }
  std::vector<unsigned> expected;
  for (std::int32_t id : c.idsLeft) {
    expected.push_back(static_cast<unsigned>(id));
    // A photo has two records: the thumbnail under its own number and the picture 2000 above it,
    // such as 2003 and 4003.
    expected.push_back(static_cast<unsigned>(id) + 2000);
  }
  // The numbers were added in pairs, as in 2001, 4001, 2003, 4003, while the records read back
  // come in ascending order.
  std::sort(expected.begin(), expected.end());
  std::vector<unsigned> saved;
  for (const auto& [id, bytes] : resourcesById(readFile(path("left.pdb")))) {
    saved.push_back(id);
  }
  EXPECT_EQ(saved, expected);
}

// In TwoApartByKey photos 2001 and 2003 go; the one after the last removed is 2004, now at index 1
// of {2002, 2004}. In TheLast nothing follows the removed photo, so none is shown although three
// are left.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemovePhotos,
    ::testing::Values(RemoveCase{"OneInTheMiddle", {1}, false, ui::IDYES, {2001, 2003, 2004}, 1},
                      RemoveCase{"TwoApartByKey", {0, 2}, true, ui::IDYES, {2002, 2004}, 1},
                      RemoveCase{"TheLast", {3}, false, ui::IDYES, {2001, 2002, 2003}, -1},
                      RemoveCase{"All", {0, 1, 2, 3}, false, ui::IDYES, {}, -1},
                      RemoveCase{
                          "AnsweredNo", {1, 2}, true, ui::IDNO, {2001, 2002, 2003, 2004}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhotoCommands, RemoveWaitsWhileAPhotoIsBeingEdited) {
  addImage(picture("a.png", 200, 180));
  press(IDC_FINALIZE_IMAGE);
  select({0});
  EXPECT_TRUE(dlg->GetDlgItem(IDC_REMOVE_IMAGE)->IsWindowEnabled());
  addImage(picture("b.png", 200, 180));
  EXPECT_FALSE(dlg->GetDlgItem(IDC_REMOVE_IMAGE)->IsWindowEnabled());
  // The button is disabled and a click would not get through, so the handler is called directly to
  // show that it refuses by itself.
  dlg->OnRemoveImage();
  EXPECT_TRUE(responder.messages.empty());
  EXPECT_EQ(dlg->photos().size(), 2u);
}

// With "As on the phone" checked the preview shows the picture a save stores: the colours of the
// saved record, pixel for pixel.
TEST_F(PhotoCommands, AsOnThePhoneShowsTheSavedPicture) {
  addImage(picture("wide.jpg", 640, 480));
  zoomAndPan(20, 30, 60);
  const ui::Rect corner = dlg->GetDlgItem(IDC_PREVIEW)->GetWindowRect();
  // Both shots are taken at the same zoom and pan and differ only by the check box, which makes
  // them comparable pixel by pixel.
  const ToolkitBitmap full = testing_support::grabWindow(*dlg);
  auto* box = dlg->item<ui::CheckBox>(IDC_AS_ON_PHONE);
  // Clicks 5 pixels from the left edge at half height, on the box itself and not in the middle of
  // its caption.
  testing_support::click(*box, {5, box->GetWindowRect().h / 2});
  ASSERT_EQ(box->GetCheck(), ui::BST_CHECKED);
  const ToolkitBitmap phone = testing_support::grabWindow(*dlg);
  press(IDC_FINALIZE_IMAGE);
  responder.files.push_back(path("one.pdb"));
  press(IDC_SAVE);

  // The record's pixels are indices into the Palm palette, one byte each, after its header.
  const auto records = resourcesById(readFile(path("one.pdb")));
  // 4001 is the picture record of the first photo, 2001 + 2000; at() throws if the save did not
  // write it.
  const std::string& record = records.at(4001);
  const std::size_t pixels = 16;  // after the bitmap header
  int differentFromFull = 0;
  for (int y = 0; y < 160; ++y) {
    for (int x = 0; x < 160; ++x) {
      // The cast is needed because char may be signed: an index above 127 would become negative
      // and read outside the palette.
      const PaletteEntry colour =
          palmPalette()[static_cast<std::uint8_t>(record[pixels + 160 * y + x])];
      ASSERT_EQ(pixelAt(phone, corner.x + x, corner.y + y), rgbOf(colour)) << x << "," << y;
      // A comparison counts as 1 when the two shots differ at this pixel.
      differentFromFull +=
          pixelAt(full, corner.x + x, corner.y + y) != pixelAt(phone, corner.x + x, corner.y + y);
    }
  }
  // Out of 25600 pixels. Without this check the test would also pass if the preview showed the
  // phone's colours with the box unchecked.
  EXPECT_GT(differentFromFull, 1000) << "unchecked, the preview shows the full colours";
  EXPECT_EQ(resourcesById(readFile(path("one.pdb"))).size(), 2u);
}

// A save converts its pictures in memory: a temporary folder that takes no file does not stop
// it, and the photos stay.
TEST_F(PhotoCommands, ATemporaryFolderThatTakesNoFileDoesNotStopASave) {
  QUENDREL_SKIP_ON_WINDOWS("the folder that takes no file, even from an administrator, is /proc");
  addImage(picture("first.png", 200, 200));
  press(IDC_FINALIZE_IMAGE);
  const char* old = std::getenv(kTempFolderVariable);
  // Copied into a string at once, because the pointer from getenv may no longer be valid after the
  // variable is changed. An empty optional remembers that it was not set.
  const std::optional<std::string> oldFolder =
      old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  setEnvironment(kTempFolderVariable, "/proc");  // /proc takes no new file, even from root
  responder.files.push_back(path("out.pdb"));
  press(IDC_SAVE);
  // Put back before the checks, and with no assertion in between that could leave the test early,
  // so the tests that follow find the variable as it was.
  setEnvironment(kTempFolderVariable, oldFolder ? oldFolder->c_str() : nullptr);
  // The text after << is evaluated only if the check fails, and then there is a first message to
  // show.
  EXPECT_TRUE(responder.messages.empty()) << responder.messages[0].text;
  EXPECT_EQ(resourcesById(readFile(path("out.pdb"))).size(), 2u);
  EXPECT_EQ(dlg->photos().size(), 1u);
}

// A database from another tool holding photo 2001 twice opens as two photos with one number; the
// window refuses to save them, says why, keeps them and writes nothing.
TEST_F(PhotoCommands, TwoPhotosWithOneNumberAreNotSaved) {
  addImage(picture("first.png", 200, 200));
  press(IDC_FINALIZE_IMAGE);
  responder.files.push_back(path("one.pdb"));
  press(IDC_SAVE);
  ASSERT_TRUE(responder.messages.empty()) << responder.messages.back().text;
  const std::string saved = readFile(path("one.pdb"));
  const auto records = resourcesById(saved);
  // Builds the file from the saved one with both of its records listed twice, something the window
  // itself would not write.
  std::ofstream(path("twice.pdb"), std::ios::binary)
      << test_files::databaseWith(saved, {{4001, records.at(4001)},
                                          {2001, records.at(2001)},
                                          {4001, records.at(4001)},
                                          {2001, records.at(2001)}});
  responder.files.push_back(path("twice.pdb"));
  press(IDC_OPEN_IMAGEDB);
  ASSERT_EQ(photoIds(), (std::vector<std::int32_t>{2001, 2001}));
  responder.files.push_back(path("again.pdb"));
  press(IDC_SAVE);
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text,
            "More than one photo has the number 2001; a database keeps one photo per number, so "
            "nothing was saved");
  EXPECT_FALSE(fs::exists(path("again.pdb")));
  EXPECT_EQ(dlg->photos().size(), 2u);
}

}  // namespace
