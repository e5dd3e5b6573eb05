// The dialog layer on a small dialog of its own: what the controls report and how.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/common/qt_input.h"
#include "tests/common/scripted_responder.h"
#include "ui/device_context.h"
#include "ui/dialog.h"
#include "ui/modal.h"
#include "ui/qt/widgets.h"

namespace {

using testing_support::click;
using testing_support::drag;
using ui::qt::widget;

// The ids link the template, the typed lookups and the message map. They also appear in the
// recorded events, where they tell the scroll bar from the trackbar.
constexpr int kBar = 10;
constexpr int kSlider = 11;
constexpr int kList = 12;

const ui::DialogTemplate& recordingTemplate() {
  using ui::ControlKind;
  // Kept for the whole run and shared by the dialogs. Only the scroll bar is no tab stop, so the
  // key tests send their events straight to its widget.
  static const ui::DialogTemplate dialog{
      .id = 1,
      .caption = "Recording",
      .cx = 200,
      .cy = 150,
      .style = ui::kSystemMenu,
      .controls = {
          {ui::IDOK, ControlKind::DefaultPushButton, "OK", 140, 5, 50, 14, true, ui::kTabStop},
          {ui::IDCANCEL, ControlKind::PushButton, "Cancel", 140, 22, 50, 14, true, ui::kTabStop},
          {kBar, ControlKind::HorizontalScrollBar, "", 5, 120, 120, 11, true, 0},
          {kSlider, ControlKind::Trackbar, "", 5, 100, 120, 12, true, ui::kTabStop},
          {kList, ControlKind::ListView, "", 5, 5, 120, 70, true,
           ui::kTabStop | ui::kBorder | ui::kMultipleSelection},
      }};
  return dialog;
}

// Records the events its controls send, and moves nothing itself.
class RecordingDialog : public ui::Dialog {
 public:
  // Create() comes first, since the lookups in bar() and slider() need the controls to exist.
  // Position 50 leaves room on both sides of the thumb, so that the arrows and both page areas can
  // be clicked. The window is shown at once because the tests measure parts and send mouse events
  // to them.
  RecordingDialog() : ui::Dialog(recordingTemplate(), nullptr) {
    Create();
    bar()->SetScrollInfo({.nMin = 0, .nMax = 103, .nPage = 4, .nPos = 50});
    slider()->SetRange(0, 100);
    ShowWindow(true);
  }

  // One horizontal scroll report. The default comparison lets whole vectors of reports be checked
  // with EXPECT_EQ.
  struct Scroll {
    unsigned code;
    unsigned position;
    // Id of the sending control, or 0 when the event came without one.
    int bar;
    friend bool operator==(const Scroll&, const Scroll&) = default;
  };
  std::vector<Scroll> scrolls;
  std::vector<ui::Notify> notifies;

  // Leaves the position alone on purpose: the scroll bar tests rely on the thumb staying at 50
  // when the dialog does nothing.
  void OnHScroll(unsigned code, unsigned position, ui::Control* from) {
    scrolls.push_back({code, position, from != nullptr ? from->GetDlgCtrlID() : 0});
  }
  // Stores a copy of the notification, so that a test can read it after the event is over.
  void OnNotify(const ui::Notify& notify, long* result) {
    notifies.push_back(notify);
    *result = 0;
  }

  ui::ScrollBar* bar() const { return item<ui::ScrollBar>(kBar); }
  ui::Trackbar* slider() const { return item<ui::Trackbar>(kSlider); }
  ui::ListView* list() const { return item<ui::ListView>(kList); }

  // Drops positions and senders for tests in which only the order of the codes matters.
  std::vector<unsigned> codes() const {
    std::vector<unsigned> out;
    for (const Scroll& s : scrolls) {
      out.push_back(s.code);
    }
    return out;
  }

 protected:
  // The scroll entry names no control, so the scroll bar and the trackbar both end up in
  // OnHScroll. Notifications are bound to a control and a code, and others are not recorded.
  std::span<const ui::MessageEntry> GetMessageMap() const override {
    static const ui::MessageEntry map[] = {
        ui::onHScroll(&RecordingDialog::OnHScroll),
        ui::onNotify(ui::LVN_ITEMCHANGED, kList, &RecordingDialog::OnNotify),
        ui::onNotify(ui::NM_RELEASEDCAPTURE, kSlider, &RecordingDialog::OnNotify),
    };
    return map;
  }
};

// While busy, the pointer shows it over the window and its controls; after, their own shape.
TEST(BusyCursor, ShowsOverTheWindowAndItsControlsUntilDone) {
  RecordingDialog dialog;
  QWidget& window = dialog.native();
  QWidget* list = dialog.list()->native().widget();
  dialog.ShowBusyCursor(true);
  EXPECT_EQ(window.cursor().shape(), Qt::BusyCursor);
  // In Qt a child with a cursor of its own does not take its parent's, so the list is checked
  // apart from the window.
  EXPECT_EQ(list->cursor().shape(), Qt::BusyCursor);
  dialog.ShowBusyCursor(false);
  EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(list->cursor().shape(), Qt::ArrowCursor);
}

TEST(ScrollBarInfo, PositionsRunToTheLimitOfThePage) {
  RecordingDialog dialog;
  ui::ScrollBar* bar = dialog.bar();
  EXPECT_EQ(bar->GetScrollLimit(), 100);
  // Qt's maximum is the furthest value the thumb can reach, so it must be 103 - 4 + 1 = 100 and
  // not the 103 that was set.
  EXPECT_EQ(widget(bar)->maximum(), 100) << "the thumb cannot be dragged past the limit";
  EXPECT_EQ(widget(bar)->pageStep(), 4);
  // Neither value can be a correct answer, so a call that left one of them unwritten would show.
  int minimum = -1;
  int maximum = -1;
  bar->GetScrollRange(&minimum, &maximum);
  EXPECT_EQ(minimum, 0);
  // The range comes back as it was set, while the limit takes the page into account.
  EXPECT_EQ(maximum, 103);

  EXPECT_EQ(bar->SetScrollPos(150), 50) << "returns the previous position";
  EXPECT_EQ(bar->GetScrollPos(), 100);
  bar->SetScrollPos(-3);
  EXPECT_EQ(bar->GetScrollPos(), 0);

  // A page of 0 must not push the limit to 10 - 0 + 1 = 11, beyond the maximum.
  bar->SetScrollInfo({.nMin = 0, .nMax = 10, .nPage = 0, .nPos = 0});
  EXPECT_EQ(bar->GetScrollLimit(), 10) << "without a page the maximum is the limit";
}

struct PartCase {
  const char* name;
  QStyle::SubControl part;
  unsigned code;
};

class ScrollBarParts : public ::testing::TestWithParam<PartCase> {};

// Sends one click to the middle of a part. The report carries position 0, since only the thumb
// codes bring a position, and a second report closes the action.
TEST_P(ScrollBarParts, ClickReportsItsCodeThenEndScrollAndTheThumbStays) {
  RecordingDialog dialog;
  ui::ScrollBar* bar = dialog.bar();
  const QRect part = widget(bar)->partRect(GetParam().part);
  // A part without room has no valid rectangle, and its centre would be no place to click.
  ASSERT_TRUE(part.isValid());
  click(bar, part.center());
  EXPECT_EQ(dialog.scrolls, (std::vector<RecordingDialog::Scroll>{{GetParam().code, 0, kBar},
                                                                  {ui::SB_ENDSCROLL, 0, kBar}}));
  EXPECT_EQ(bar->GetScrollPos(), 50) << "only the dialog moves a scroll bar";
  EXPECT_EQ(widget(bar)->value(), 50);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, ScrollBarParts,
    ::testing::Values(PartCase{"LeftArrow", QStyle::SC_ScrollBarSubLine, ui::SB_LINELEFT},
                      PartCase{"RightArrow", QStyle::SC_ScrollBarAddLine, ui::SB_LINERIGHT},
                      PartCase{"LeftPage", QStyle::SC_ScrollBarSubPage, ui::SB_PAGELEFT},
                      PartCase{"RightPage", QStyle::SC_ScrollBarAddPage, ui::SB_PAGERIGHT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScrollBarKeys, HomeAndEndReportLeftAndRight) {
  RecordingDialog dialog;
  // A key click is a press and a release, so each key gives its own code followed by the end code.
  QTest::keyClick(widget(dialog.bar()), Qt::Key_Home);
  QTest::keyClick(widget(dialog.bar()), Qt::Key_End);
  EXPECT_EQ(dialog.codes(),
            (std::vector<unsigned>{ui::SB_LEFT, ui::SB_ENDSCROLL, ui::SB_RIGHT, ui::SB_ENDSCROLL}));
  EXPECT_EQ(dialog.bar()->GetScrollPos(), 50);
}

TEST(ScrollBarThumb, DragReportsTrackThenPositionThenEnd) {
  RecordingDialog dialog;
  ui::ScrollBar* bar = dialog.bar();
  const QRect thumb = widget(bar)->partRect(QStyle::SC_ScrollBarSlider);
  // The target lies 50 pixels beyond the right edge, which forces the tracked position against the
  // limit.
  drag(bar, thumb.center(), QPoint(widget(bar)->width() + 50, thumb.center().y()));
  // How many track reports come before depends on the mouse moves, so only the last three are
  // compared. The assertion keeps those indices in range.
  ASSERT_GE(dialog.scrolls.size(), 3U);
  const auto& s = dialog.scrolls;
  EXPECT_EQ(s[s.size() - 3], (RecordingDialog::Scroll{ui::SB_THUMBTRACK, 100, kBar}))
      << "dragged past the end, the track stops at the limit";
  EXPECT_EQ(s[s.size() - 2], (RecordingDialog::Scroll{ui::SB_THUMBPOSITION, 100, kBar}));
  EXPECT_EQ(s[s.size() - 1], (RecordingDialog::Scroll{ui::SB_ENDSCROLL, 0, kBar}));
  EXPECT_EQ(bar->GetScrollPos(), 50) << "without a handler the thumb goes back";
}

TEST(TrackbarRelease, DragTracksMovesAndNotifiesOnRelease) {
  RecordingDialog dialog;
  ui::Trackbar* slider = dialog.slider();
  const QRect handle = widget(slider)->partRect(QStyle::SC_SliderHandle);
  // Press, move and release are sent one by one, so that the state can be checked while the button
  // is still down.
  testing_support::sendMouse(slider, QEvent::MouseButtonPress, handle.center(), Qt::LeftButton);
  testing_support::sendMouse(slider, QEvent::MouseMove, QPoint(widget(slider)->width() + 20, 5),
                             Qt::LeftButton);
  EXPECT_TRUE(dialog.notifies.empty()) << "nothing is released while the mouse holds on";
  ASSERT_FALSE(dialog.scrolls.empty());
  EXPECT_EQ(dialog.scrolls.back(), (RecordingDialog::Scroll{ui::TB_THUMBTRACK, 100, kSlider}));
  // No button is held any more once this event arrives, hence Qt::NoButton.
  testing_support::sendMouse(slider, QEvent::MouseButtonRelease,
                             QPoint(widget(slider)->width() + 20, 5), Qt::NoButton);

  EXPECT_EQ(slider->GetPos(), 100) << "a trackbar moves by itself";
  const auto& s = dialog.scrolls;
  ASSERT_GE(s.size(), 3U);
  // After the release come the final position and then the end code. The trackbar has already
  // moved to 100, unlike the scroll bar, which waits for its dialog.
  EXPECT_EQ(s[s.size() - 2], (RecordingDialog::Scroll{ui::TB_THUMBPOSITION, 100, kSlider}));
  EXPECT_EQ(s[s.size() - 1].code, ui::TB_ENDTRACK);
  ASSERT_EQ(dialog.notifies.size(), 1U);
  EXPECT_EQ(dialog.notifies[0].code, ui::NM_RELEASEDCAPTURE);
  EXPECT_EQ(dialog.notifies[0].idFrom, kSlider);
}

TEST(TrackbarRelease, ClickOnTheGroovePagesAndNotifies) {
  RecordingDialog dialog;
  ui::Trackbar* slider = dialog.slider();
  const QRect handle = widget(slider)->partRect(QStyle::SC_SliderHandle);
  // The handle starts at 0, at the left, so a point 3 pixels from the right edge lies on the
  // groove beyond it and asks for one page towards the maximum.
  click(slider, QPoint(widget(slider)->width() - 3, handle.center().y()));
  EXPECT_EQ(dialog.codes(), (std::vector<unsigned>{ui::TB_PAGEDOWN, ui::TB_ENDTRACK}));
  EXPECT_EQ(slider->GetPos(), widget(slider)->pageStep());
  ASSERT_EQ(dialog.notifies.size(), 1U);
  EXPECT_EQ(dialog.notifies[0].code, ui::NM_RELEASEDCAPTURE);
}

// A key moves the slider and ends the move when it is let go, without a release notification;
// a held key repeats its step and ends once.
TEST(TrackbarRelease, KeyboardMovesEndWithoutRelease) {
  RecordingDialog dialog;
  QTest::keyClick(widget(dialog.slider()), Qt::Key_End);
  EXPECT_EQ(dialog.slider()->GetPos(), 100);
  EXPECT_EQ(dialog.codes(), (std::vector<unsigned>{ui::TB_BOTTOM, ui::TB_ENDTRACK}));
  EXPECT_TRUE(dialog.notifies.empty());
  EXPECT_FALSE(dialog.slider()->HasCapture());

  dialog.scrolls.clear();
  QTest::keyPress(widget(dialog.slider()), Qt::Key_Left);
  // The last argument marks the event as an automatic repeat. While a key is held, Qt can send
  // such release and press pairs; this release must not end the move, for the key is still down.
  QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(widget(dialog.slider()), &repeat);
  QKeyEvent again(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(widget(dialog.slider()), &again);
  QTest::keyRelease(widget(dialog.slider()), Qt::Key_Left);
  EXPECT_EQ(dialog.codes(), (std::vector<unsigned>{ui::TB_LINEUP, ui::TB_LINEUP, ui::TB_ENDTRACK}));
  // The slider stood at 100: the first press gives 99, the repeated one 98. The repeated release
  // adds no code, so there is one end code, from the real release.
  EXPECT_EQ(dialog.slider()->GetPos(), 98);
}

class ListViewNotifications : public ::testing::Test {
 protected:
  void SetUp() override {
    list = dialog.list();
    list->InsertColumn(0, "Name", ui::LVCFMT_LEFT, 100);
    for (const char* text : {"a", "b", "c", "d"}) {
      list->InsertItem(list->GetItemCount(), text);
    }
  }
  // visualItemRect answers in the coordinates of the viewport, so the click has to go to the
  // viewport and not to the list widget itself.
  void clickItem(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QRect rect = widget(list)->visualItemRect(widget(list)->topLevelItem(index));
    QTest::mouseClick(widget(list)->viewport(), Qt::LeftButton, modifiers, rect.center());
  }
  // Reduces the recorded notifications to item and new state. It also checks each one's kind, so a
  // stray notification fails the test instead of being taken for a selection change.
  std::vector<std::pair<int, unsigned>> changes() const {
    std::vector<std::pair<int, unsigned>> out;
    for (const ui::Notify& n : dialog.notifies) {
      EXPECT_EQ(n.code, ui::LVN_ITEMCHANGED);
      EXPECT_EQ(n.changed, ui::LVIF_STATE);
      out.emplace_back(n.item, n.newState);
    }
    return out;
  }

  RecordingDialog dialog;
  ui::ListView* list = nullptr;
};

TEST_F(ListViewNotifications, EachSelectionChangeIsReportedDeselectionsFirst) {
  clickItem(2);
  EXPECT_EQ(changes(), (std::vector<std::pair<int, unsigned>>{{2, ui::LVIS_SELECTED}}));
  // Cleared after each click, so that the next comparison sees the reports of one click only.
  dialog.notifies.clear();

  clickItem(0, Qt::ControlModifier);
  EXPECT_EQ(changes(), (std::vector<std::pair<int, unsigned>>{{0, ui::LVIS_SELECTED}}));
  EXPECT_EQ(list->GetSelectedCount(), 2);
  dialog.notifies.clear();

  clickItem(3);
  // The plain click replaces the selection of 0 and 2. Both are reported as deselected, with state
  // 0, before item 3 is reported as selected.
  EXPECT_EQ(changes(),
            (std::vector<std::pair<int, unsigned>>{{0, 0}, {2, 0}, {3, ui::LVIS_SELECTED}}));
  EXPECT_EQ(list->GetSelectedCount(), 1);
  EXPECT_TRUE(list->GetItemSelected(3));
}

class BitmapImage : public ::testing::TestWithParam<int> {};

// Draws a 3 × 2 picture at each depth and reads the colours back from the Qt image.
TEST_P(BitmapImage, KeepsColoursAndSize) {
  const int bits = GetParam();
  ToolkitBitmap bitmap;
  createBitmap(bitmap, 3, 2, bits, false, {});
  const QRgb red = qRgb(255, 0, 0);
  const QRgb blue = qRgb(0, 0, 255);
  const QRgb black = qRgb(0, 0, 0);
  // Six pixels, row by row, so (x, y) is at y * 3 + x and (2, 1) at 5. Only the coloured pixels
  // are written below; the others are expected to read as black.
  std::vector<QRgb> expected(6, black);
  if (bits == 32 || bits == 24) {
    const int step = bits / 8;
    // A pixel's bytes run blue, green, red, so offset 2 is red and offset 0 is blue. In the next
    // line pixel 2 starts at byte 8 with 32 bits and at byte 6 with 24.
    bitmap.row(0)[2] = 255;             // (0, 0) red
    bitmap.row(1)[2 * step + 0] = 255;  // (2, 1) blue
    expected[0] = red;
    expected[5] = blue;
  } else if (bits == 8) {
    // The entries start as zeros, so index 0, which the untouched pixels are expected to hold,
    // stands for black. The picture's bytes are indices: 9 gives red and 7 gives blue.
    std::vector<PaletteEntry> palette(256);
    palette[7] = {.blue = 255, .green = 0, .red = 0, .spare = 0};
    palette[9] = {.blue = 0, .green = 0, .red = 255, .spare = 0};
    setPalette(bitmap, palette);
    bitmap.row(0)[0] = 9;
    bitmap.row(1)[2] = 7;
    expected[0] = red;
    expected[5] = blue;
  } else {
    const PaletteEntry palette[2] = {{0, 0, 0, 0}, {255, 0, 0, 0}};  // black, blue
    setPalette(bitmap, palette);
    // 0x20 is 0010 0000 in binary. Counted from the top bit, the set one is at x = 2, and it
    // selects palette entry 1, the blue one.
    bitmap.row(1)[0] = 0x20;  // (2, 1): the leftmost pixel is the top bit
    expected[5] = blue;
  }
  const QImage image = ui::qt::bitmapImage(bitmap);
  ASSERT_EQ(image.size(), QSize(3, 2));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      // The top byte is forced to opaque because the test writes no alpha, while the expected
      // values from qRgb are opaque. Only the colours are compared.
      EXPECT_EQ(image.pixel(x, y) | 0xFF000000U, expected[y * 3 + x]) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, BitmapImage, ::testing::Values(1, 8, 24, 32));

TEST(FileFilters, ReadFromTextAndShownToQt) {
  // The closing bar ends the last pair and must not add an empty filter. Titles and patterns
  // alternate, so the four fields in the next example make two filters.
  EXPECT_EQ(ui::parseFilterText("PDB File (*.pdb)|*.pdb|"),
            (std::vector<ui::FileFilter>{{"PDB File (*.pdb)", "*.pdb"}}));
  EXPECT_EQ(ui::parseFilterText("All|*.*|Images|*.bmp;*.jpg|").size(), 2U);
  // The title already shows its pattern in brackets, so it is passed on unchanged. Otherwise the
  // pattern is added, with spaces in place of semicolons.
  EXPECT_EQ(ui::qtNameFilter({"PDB File (*.pdb)", "*.pdb"}), "PDB File (*.pdb)");
  EXPECT_EQ(ui::qtNameFilter({"All", "*.*"}), "All (*)") << "every file, dot or not";
  EXPECT_EQ(ui::qtNameFilter({"Images", "*.bmp;*.jpg;*.psd"}), "Images (*.bmp *.jpg *.psd)");
}

// Runs action on the real file dialog once it is up, from inside its event loop.
void whenFileDialogShown(std::function<void(QFileDialog&)> action) {
  // On the heap, since this function returns long before the timer first fires.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      // Stopped before the action runs, so that events handled inside the action cannot start it
      // again. deleteLater() puts off the deletion until the timer's own signal is over.
      timer->stop();
      timer->deleteLater();
      action(*dialog);
    }
  });
  timer->start(10);
}

// The real dialogs start in the folder and with the name asked for; the open dialog that takes
// several files gives each chosen file as a whole path.
TEST(FileDialogs, StartWhereAskedAndGiveEveryFileChosen) {
  // The folder and its files are removed when this goes out of scope, also when an assertion
  // leaves the test early.
  QTemporaryDir folder;
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  RecordingDialog owner;
  ui::FileDialogOptions options;
  options.filters = {{"All", "*.*"}};
  options.initialFolder = QDir::toNativeSeparators(folder.path()).toStdString();

  QString startedIn;
  // Starts at a mode other than the expected one, so the later check passes only if the action ran
  // and read the dialog.
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  whenFileDialogShown([&](QFileDialog& dialog) {
    startedIn = dialog.directory().absolutePath();
    mode = dialog.fileMode();
    // Several names are typed in quotes with a space between them. They are given out of
    // alphabetical order, and b.png is left out, so the result shows both the order and the
    // choice.
    dialog.findChild<QLineEdit*>("fileNameEdit")->setText("\"c.png\" \"a.png\"");
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  const std::vector<std::string> chosen = ui::modalResponder().openFiles(&owner, options);
  EXPECT_EQ(startedIn, QDir(folder.path()).absolutePath());
  EXPECT_EQ(mode, QFileDialog::ExistingFiles);
  const auto native = [&](const char* name) {
    return QDir::toNativeSeparators(QDir(folder.path()).absoluteFilePath(name)).toStdString();
  };
  EXPECT_EQ(chosen, (std::vector<std::string>{native("c.png"), native("a.png")}));

  // The other options are kept, so the save dialog must open in the same folder as before.
  // Rejecting it has to give no name at all, not an empty one.
  options.initialName = "phone.pdb";
  QString name;
  whenFileDialogShown([&](QFileDialog& dialog) {
    startedIn = dialog.directory().absolutePath();
    name = dialog.findChild<QLineEdit*>("fileNameEdit")->text();
    dialog.reject();
  });
  EXPECT_EQ(ui::modalResponder().saveFile(&owner, options), std::nullopt);
  EXPECT_EQ(startedIn, QDir(folder.path()).absolutePath());
  EXPECT_EQ(name, "phone.pdb");
}

TEST(MessageBoxes, TitledWithTheProgramFileNameAndWarn) {
  // Made before the message box is asked for, so that it receives the message and the test does
  // not wait for a user.
  testing_support::ScriptedResponder responder;
  RecordingDialog dialog;
  EXPECT_EQ(dialog.MessageBox("Careful"), ui::IDOK);
  ASSERT_EQ(responder.messages.size(), 1U);
  EXPECT_EQ(responder.messages[0].text, "Careful");
  const std::string program =
      QFileInfo(QCoreApplication::arguments().at(0)).fileName().toStdString();
  EXPECT_EQ(responder.messages[0].title, program);
  // The mask 0xF0 picks the icon out of the type; the buttons are held in the lowest four bits and
  // do not matter here.
  EXPECT_EQ(responder.messages[0].type & 0xF0U, ui::MB_ICONEXCLAMATION);
}

}  // namespace
