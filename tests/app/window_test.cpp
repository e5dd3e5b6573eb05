// The main window through its real widgets: start-up state, painting, zoom and pan, the OK and
// Cancel commands and the About box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>
#include <memory>

#include "app/photo_editor_dlg.h"
#include "app/resources.h"
#include "editing/photo_geometry.h"
#include "tests/app/test_support.h"
#include "ui/qt/widgets.h"

namespace {

using testing_support::click;
using testing_support::whenModalShown;
using ui::qt::widget;

// The window with a Save handler that counts, so that tests see the OK command arrive.
class CountingDlg : public CPhotoEditorDlg {
 public:
  int saves = 0;

 protected:
  void OnOK() override {
    ++saves;
    CPhotoEditorDlg::OnOK();
  }
};

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg = std::make_unique<CountingDlg>();
    dlg->Create();
    dlg->ShowWindow(true);
  }

  // Makes a picture of this size the current one, as a photo command would.
  void showPicture(int width, int height) {
    picture = testing_support::positionPicture(width, height);
    dlg->editor().edit(picture, 0, 0, 0);
    dlg->repaintWindow();
  }

  // Whether the preview is the 160 × 160 part of the working picture at (left, top).
  ::testing::AssertionResult previewShows(int left, int top) const {
    const ToolkitBitmap& preview = dlg->editor().preview();
    const ToolkitBitmap& working = dlg->editor().working();
    if (bitmapSize(preview) != BitmapSize{160, 160} || preview.bitsPerPixel() != 32) {
      return ::testing::AssertionFailure() << "preview is " << preview.width() << "x"
                                           << preview.height() << "@" << preview.bitsPerPixel();
    }
    for (int y = 0; y < 160; ++y) {
      if (std::memcmp(preview.row(y), working.row(top + y) + 4 * left, 160 * 4) != 0) {
        return ::testing::AssertionFailure()
               << "row " << y << " is not working row " << top + y << " from column " << left;
      }
    }
    return ::testing::AssertionSuccess();
  }

  ui::ScrollBar* horizontal() const { return dlg->item<ui::ScrollBar>(IDC_PAN_HORIZONTAL); }
  ui::ScrollBar* vertical() const { return dlg->item<ui::ScrollBar>(IDC_PAN_VERTICAL); }
  ui::Trackbar* zoom() const { return dlg->item<ui::Trackbar>(IDC_ZOOM); }
  ui::ListView* list() const { return dlg->item<ui::ListView>(IDC_PHOTO_LIST); }
  QRect frame() const { return ui::qt::toQRect(dlg->GetDlgItem(IDC_PREVIEW)->GetWindowRect()); }

  // Lets go of the zoom slider where it is, as after a keyboard move.
  void releaseZoom() { click(zoom(), widget(zoom())->partRect(QStyle::SC_SliderHandle).center()); }

  ToolkitBitmap picture;
  // Message boxes and file dialogs of the commands are answered here, never shown.
  testing_support::ScriptedResponder responder;
  std::unique_ptr<CountingDlg> dlg;
};

// Start-up.

TEST_F(Window, StartsWithEveryControlCaptionedShownAndEnabled) {
  struct Expected {
    int id;
    const char* caption;
    bool visible;
    bool enabled = true;
  };
  const Expected expected[] = {
      {IDC_SAVE, "&Save", true},
      {IDC_OPEN_IMAGEDB, "&Open ImageDB", true},
      {IDC_ADD_IMAGE, "&Add Image", true},
      {IDC_DELETE_IMAGE, "Delete Image", false},
      {IDC_REPLACE_IMAGE, "&Replace Image", true},
      {IDC_EXIT, "E&xit", true},
      {IDC_PAN_HORIZONTAL, "", true},
      {IDC_PAN_VERTICAL, "", true},
      {IDC_ZOOM, "Slider1", true},
      {IDC_PREVIEW, "", true},  // after the zoom, for the keyboard's sake
      {IDC_PHOTO_LIST, "List1", true},
      {IDC_ZOOM_VALUE, "Zoom", false},
      {IDC_PAN_HORIZONTAL_VALUE, "Value", false},
      {IDC_PAN_VERTICAL_VALUE, "Value", false},
      {IDC_FINALIZE_IMAGE, "&Finalize Current Image", true},
      {IDC_ZOOM_LABEL, "Zoom", true},
      // Added later, after the first layout: Remove waits for a selection.
      {IDC_REMOVE_IMAGE, "Re&move Image", true, false},
      {IDC_AS_ON_PHONE, "As on the &phone", true},
  };
  ASSERT_EQ(dlg->controls().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ui::Control& control = *dlg->controls()[i];
    EXPECT_EQ(control.GetDlgCtrlID(), expected[i].id) << "template order at " << i;
    EXPECT_EQ(control.GetWindowText(), expected[i].caption) << expected[i].id;
    EXPECT_EQ(control.IsWindowVisible(), expected[i].visible) << expected[i].id;
    EXPECT_EQ(control.IsWindowEnabled(), expected[i].enabled) << expected[i].id;
  }
  EXPECT_EQ(dlg->GetWindowText(), "Quendrel");
  EXPECT_TRUE(dlg->item<ui::PushButton>(IDC_SAVE)->IsDefault());
  EXPECT_EQ(widget(dlg.get())->minimumSize(), widget(dlg.get())->maximumSize())
      << "the window cannot be resized";
  EXPECT_FALSE(widget(dlg.get())->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(widget(dlg.get())->windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(Window, StartsWithZoomAndPanAtZeroAndAnEmptyFilenameList) {
  EXPECT_EQ(zoom()->GetRangeMin(), 0);
  EXPECT_EQ(zoom()->GetRangeMax(), 100);
  EXPECT_EQ(zoom()->GetPos(), 0);
  for (ui::ScrollBar* bar : {horizontal(), vertical()}) {
    const ui::ScrollInfo info = bar->GetScrollInfo();
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 103);
    EXPECT_EQ(info.nPage, 4U);
    EXPECT_EQ(info.nPos, 0);
    EXPECT_EQ(bar->GetScrollLimit(), 100);
  }
  EXPECT_EQ(dlg->editor().zoom(), 0);
  EXPECT_EQ(dlg->editor().pan(PanAxis::Horizontal), 0);
  EXPECT_EQ(dlg->editor().pan(PanAxis::Vertical), 0);
  EXPECT_EQ(dlg->editor().cropOrigin(PanAxis::Horizontal), 0);
  EXPECT_EQ(dlg->editor().cropOrigin(PanAxis::Vertical), 0);
  EXPECT_EQ(dlg->lastPhotoId(), 2000);
  EXPECT_EQ(dlg->editor().picture(), nullptr);
  EXPECT_TRUE(dlg->editor().working().empty());
  EXPECT_TRUE(dlg->editor().preview().empty());

  EXPECT_EQ(list()->GetColumnCount(), 2);
  EXPECT_EQ(list()->GetColumnHeading(0), "Filename");
  EXPECT_EQ(list()->GetColumnHeading(1), "Number");
  EXPECT_EQ(list()->GetColumnWidth(0) + list()->GetColumnWidth(1),
            list()->GetWindowRect().width() - 5);
  EXPECT_EQ(list()->GetItemCount(), 0);
  EXPECT_EQ(widget(list())->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(Window, ResettingTheListViewLeavesItsColumnsAndNoItems) {
  list()->InsertItem(0, "a.png");
  dlg->resetPhotoListView();
  EXPECT_EQ(list()->GetColumnCount(), 2);
  EXPECT_EQ(list()->GetColumnHeading(0), "Filename");
  EXPECT_EQ(list()->GetItemCount(), 0);
}

TEST_F(Window, TabOrderIsTemplateOrderAndSaveHasTheFocus) {
  std::vector<int> order;
  QWidget* start = widget(dlg->GetDlgItem(IDC_SAVE));
  QWidget* next = start;
  do {
    for (const auto& control : dlg->controls()) {
      if (widget(control.get()) == next && (next->focusPolicy() & Qt::TabFocus)) {
        order.push_back(control->GetDlgCtrlID());
      }
    }
    next = next->nextInFocusChain();
  } while (next != start && order.size() < 50);
  EXPECT_EQ(order,
            (std::vector<int>{IDC_SAVE, IDC_OPEN_IMAGEDB, IDC_ADD_IMAGE, IDC_DELETE_IMAGE,
                              IDC_REPLACE_IMAGE, IDC_EXIT, IDC_ZOOM, IDC_PREVIEW, IDC_PHOTO_LIST,
                              IDC_FINALIZE_IMAGE, IDC_REMOVE_IMAGE, IDC_AS_ON_PHONE}));
  EXPECT_EQ(widget(dlg.get())->focusWidget(), start);
}

// Every button and the check box has a mnemonic letter of its own, and Alt with it presses it.
TEST_F(Window, MnemonicsAreUniqueAndPressTheirButton) {
  std::string letters;
  for (const auto& control : dlg->controls()) {
    const std::string caption = control->GetWindowText();
    const std::size_t amp = caption.find('&');
    const bool button = dynamic_cast<QAbstractButton*>(widget(control.get())) != nullptr;
    if (!button || !control->IsWindowVisible()) {
      continue;
    }
    ASSERT_NE(amp, std::string::npos) << caption << " has no mnemonic";
    const char letter =
        static_cast<char>(std::tolower(static_cast<unsigned char>(caption[amp + 1])));
    EXPECT_EQ(letters.find(letter), std::string::npos) << caption << " repeats '" << letter << "'";
    letters += letter;
  }
  EXPECT_EQ(letters.size(), 8u);

  widget(dlg.get())->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(widget(dlg.get())));
  QTest::keyClick(widget(dlg.get())->windowHandle(), Qt::Key_A, Qt::AltModifier);
  // A mnemonic presses its button visibly, which clicks a moment later.
  for (int waited = 0; waited < 2000 && responder.fileRequests.empty(); waited += 20) {
    QTest::qWait(20);
  }
  EXPECT_EQ(responder.fileRequests.size(), 1u) << "Alt+A is Add Image";
}

TEST_F(Window, HasItsIconAndTheAboutItem) {
  const ui::Icon icon = dlg->GetIcon(true);
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(dlg->GetIcon(false), icon);
  EXPECT_NE(icon.pictureOfSize(32), nullptr);
  EXPECT_NE(icon.pictureOfSize(16), nullptr);
  EXPECT_EQ(dlg->queryDragIcon(), icon);

  ui::SystemMenu* menu = dlg->GetSystemMenu();
  ASSERT_NE(menu, nullptr);
  const std::vector<ui::SystemMenu::Item>& actions = menu->items();
  ASSERT_EQ(actions.size(), 2U);
  EXPECT_TRUE(actions[0].separator());
  EXPECT_EQ(actions[1].text, "&About Quendrel...");
  EXPECT_EQ(actions[1].id, IDM_ABOUTBOX);
}

// Layout at several font sizes: the preview frame holds 160 × 160 pixels and every caption fits.
class WindowAtFontSize : public ::testing::TestWithParam<int> {};

TEST_P(WindowAtFontSize, FrameHoldsThePreviewAndCaptionsFit) {
  const QFont saved = QApplication::font();
  QFont font = saved;
  font.setPixelSize(GetParam());
  QApplication::setFont(font);
  {
    CPhotoEditorDlg window;
    window.Create();
    const QRect frame = ui::qt::toQRect(window.GetDlgItem(IDC_PREVIEW)->GetWindowRect());
    EXPECT_GE(frame.width(), 160);
    EXPECT_GE(frame.height(), 160);
    // The pan bars sit beside the frame without covering the preview: the horizontal one right
    // against it, the vertical one a unit away.
    EXPECT_EQ(window.GetDlgItem(IDC_PAN_HORIZONTAL)->GetWindowRect().top(), frame.bottom() + 1);
    EXPECT_GT(window.GetDlgItem(IDC_PAN_VERTICAL)->GetWindowRect().left(), frame.right());

    const QFontMetrics metrics(widget(&window)->font());
    for (const auto& control : window.controls()) {
      auto* button = dynamic_cast<ui::PushButton*>(control.get());
      auto* text = dynamic_cast<ui::StaticText*>(control.get());
      if (button == nullptr && text == nullptr) {
        continue;
      }
      // A button's mnemonic ampersand is not shown.
      QString caption = QString::fromStdString(control->GetWindowText());
      if (button != nullptr) {
        caption.remove(QRegularExpression("&(?!&)"));
      }
      const ui::Rect rect = control->GetWindowRect();
      const int margin = button != nullptr ? 4 : 0;  // a button's bevel on each side
      EXPECT_GE(rect.width(), metrics.horizontalAdvance(caption) + 2 * margin)
          << caption.toStdString() << " at " << GetParam() << " px";
      EXPECT_GE(rect.height(), metrics.height()) << caption.toStdString();
    }
    EXPECT_TRUE(QRect(QPoint(0, 0), widget(&window)->size())
                    .contains(ui::qt::toQRect(window.GetDlgItem(IDC_PHOTO_LIST)->GetWindowRect())));
  }
  QApplication::setFont(saved);
}

INSTANTIATE_TEST_SUITE_P(Fonts, WindowAtFontSize, ::testing::Values(6, 11, 15, 24));

// Painting.

TEST_F(Window, PaintsABlackSquareBeforeAnyPhoto) {
  const QImage shot = widget(dlg.get())->grab().toImage();
  const QRect preview(frame().topLeft(), QSize(160, 160));
  for (int y = preview.top(); y <= preview.bottom(); ++y) {
    for (int x = preview.left(); x <= preview.right(); ++x) {
      ASSERT_EQ(shot.pixel(x, y) & 0xFFFFFFU, 0U) << x << "," << y;
    }
  }
  EXPECT_NE(shot.pixel(preview.right() + 3, preview.top() + 5) & 0xFFFFFFU, 0U)
      << "the square is 160 pixels wide, no more";
  EXPECT_NE(shot.pixel(preview.left() + 5, preview.bottom() + 3) & 0xFFFFFFU, 0U);
}

TEST_F(Window, PaintsThePreviewOneToOneAtTheFrameCorner) {
  showPicture(300, 200);
  widget(horizontal())->setSliderPosition(40);  // the thumb dragged: pan to 40
  const QImage shot = widget(dlg.get())->grab().toImage();
  const ToolkitBitmap& preview = dlg->editor().preview();
  const QPoint corner = frame().topLeft();
  for (int y = 0; y < 160; ++y) {
    for (int x = 0; x < 160; ++x) {
      const std::uint8_t* p = preview.row(y) + 4 * x;
      ASSERT_EQ(shot.pixel(corner.x() + x, corner.y() + y) | 0xFF000000U, qRgb(p[2], p[1], p[0]))
          << x << "," << y;
    }
  }
}

TEST_F(Window, MinimizingAndRestoringKeepsTheListAndThePreview) {
  showPicture(300, 200);
  list()->InsertItem(0, "photo.png");
  const ToolkitBitmap preview = dlg->editor().preview();
  dlg->OnSysCommand(ui::SC_MINIMIZE, 0);
  EXPECT_TRUE(dlg->IsIconic());
  dlg->OnSysCommand(ui::SC_RESTORE, 0);
  EXPECT_FALSE(dlg->IsIconic());
  EXPECT_EQ(list()->GetItemCount(), 1);
  ASSERT_FALSE(dlg->editor().preview().empty());
  EXPECT_TRUE(std::equal(preview.pixels().begin(), preview.pixels().end(),
                         dlg->editor().preview().pixels().begin()));
  const QImage shot = widget(dlg.get())->grab().toImage();
  const std::uint8_t* p = preview.row(10) + 4 * 20;
  EXPECT_EQ(shot.pixel(frame().left() + 20, frame().top() + 10) | 0xFF000000U,
            qRgb(p[2], p[1], p[0]));
}

// Pan.

enum class Act {
  LineAdd,
  LineSub,
  PageAdd,
  PageSub,
  Home,
  End,
  Track30,
  Track50,
  Track70,
  Track100,
  DragToEnd
};

struct PanCase {
  const char* name;
  int width;  // 0: no current picture
  int height;
  Qt::Orientation axis;
  std::vector<Act> acts;
  int position;  // of the bar afterwards
  int origin;    // cropX or cropY afterwards
  int shown;     // left or top of the preview within the working picture
};

void PrintTo(const PanCase& c, std::ostream* os) {
  *os << c.name;
}

class Pan : public Window, public ::testing::WithParamInterface<PanCase> {
 protected:
  void act(ui::ScrollBar* bar, Act what) {
    switch (what) {
      case Act::LineAdd:
        click(bar, widget(bar)->partRect(QStyle::SC_ScrollBarAddLine).center());
        break;
      case Act::LineSub:
        click(bar, widget(bar)->partRect(QStyle::SC_ScrollBarSubLine).center());
        break;
      case Act::PageAdd:
        click(bar, widget(bar)->partRect(QStyle::SC_ScrollBarAddPage).center());
        break;
      case Act::PageSub:
        click(bar, widget(bar)->partRect(QStyle::SC_ScrollBarSubPage).center());
        break;
      case Act::Home:
        QTest::keyClick(widget(bar), Qt::Key_Home);
        break;
      case Act::End:
        QTest::keyClick(widget(bar), Qt::Key_End);
        break;
      case Act::Track30:
        widget(bar)->setSliderPosition(30);
        break;
      case Act::Track50:
        widget(bar)->setSliderPosition(50);
        break;
      case Act::Track70:
        widget(bar)->setSliderPosition(70);
        break;
      case Act::Track100:
        widget(bar)->setSliderPosition(100);
        break;
      case Act::DragToEnd: {
        const QPoint from = widget(bar)->partRect(QStyle::SC_ScrollBarSlider).center();
        const QPoint beyond = widget(bar)->orientation() == Qt::Horizontal
                                  ? QPoint(widget(bar)->width() + 40, from.y())
                                  : QPoint(from.x(), widget(bar)->height() + 40);
        testing_support::drag(bar, from, beyond);
        break;
      }
    }
  }
};

TEST_P(Pan, ScrollCodesMoveTheBarTheOriginAndThePreview) {
  const PanCase& c = GetParam();
  if (c.width > 0) {
    showPicture(c.width, c.height);
  }
  const bool across = c.axis == Qt::Horizontal;
  ui::ScrollBar* bar = across ? horizontal() : vertical();
  for (Act what : c.acts) {
    act(bar, what);
  }
  EXPECT_EQ(bar->GetScrollPos(), c.position);
  EXPECT_EQ(across ? dlg->editor().pan(PanAxis::Horizontal) : dlg->editor().pan(PanAxis::Vertical),
            c.position);
  EXPECT_EQ(dlg->GetDlgItemText(across ? IDC_PAN_HORIZONTAL_VALUE : IDC_PAN_VERTICAL_VALUE),
            "Zoom: " + std::to_string(c.position));
  EXPECT_EQ(across ? dlg->editor().cropOrigin(PanAxis::Horizontal)
                   : dlg->editor().cropOrigin(PanAxis::Vertical),
            c.origin);
  if (c.width > 0) {
    EXPECT_TRUE(previewShows(across ? c.shown : 0, across ? 0 : c.shown));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pan,
    ::testing::Values(
        // Height 460 leaves 300 pixels of overflow: a line is 2 pixels, a position 3.
        PanCase{"FirstDownArrowMovesTheOriginNotThePreview",
                160,
                460,
                Qt::Vertical,
                {Act::LineAdd},
                0,
                2,
                0},
        PanCase{"SecondDownArrowReachesPositionOne",
                160,
                460,
                Qt::Vertical,
                {Act::LineAdd, Act::LineAdd},
                1,
                4,
                3},
        PanCase{"RightArrowMovesThePreviewTwoPixels",
                460,
                160,
                Qt::Horizontal,
                {Act::LineAdd},
                0,
                2,
                2},
        PanCase{"RightPageMovesTwentyPixels", 460, 160, Qt::Horizontal, {Act::PageAdd}, 6, 20, 20},
        PanCase{"DownPageMovesByWholePercents", 160, 460, Qt::Vertical, {Act::PageAdd}, 6, 20, 18},
        PanCase{"LeftArrowAtTheStartStays", 460, 160, Qt::Horizontal, {Act::LineSub}, 0, 0, 0},
        PanCase{"UpArrowContinuesFromTheThumb",
                160,
                460,
                Qt::Vertical,
                {Act::Track50, Act::LineSub},
                49,
                148,
                147},
        PanCase{
            "LeftPageStopsAtZero",
            460,
            160,
            Qt::Horizontal,
            {Act::Track30, Act::PageSub, Act::PageSub, Act::PageSub, Act::PageSub, Act::PageSub},
            0,
            0,
            0},
        PanCase{
            "ThumbAt100OfWidth189Gives28", 189, 160, Qt::Horizontal, {Act::Track100}, 100, 28, 28},
        PanCase{
            "ThumbAt50OfWidth480Gives160", 480, 160, Qt::Horizontal, {Act::Track50}, 50, 160, 160},
        PanCase{"ThumbDraggedToTheEndOfWidth480Gives320",
                480,
                160,
                Qt::Horizontal,
                {Act::DragToEnd},
                100,
                320,
                320},
        PanCase{"ThumbDraggedToTheBottom", 160, 460, Qt::Vertical, {Act::DragToEnd}, 100, 300, 300},
        PanCase{"TopKeepsTheOrigin", 160, 460, Qt::Vertical, {Act::Track50, Act::Home}, 0, 150, 0},
        PanCase{"BottomKeepsTheOrigin", 160, 460, Qt::Vertical, {Act::End}, 100, 0, 300},
        PanCase{
            "RightEndKeepsTheOriginAndThePreview", 460, 160, Qt::Horizontal, {Act::End}, 100, 0, 0},
        PanCase{"NoOverflowRightArrowGoesToTheEnd",
                160,
                160,
                Qt::Horizontal,
                {Act::LineAdd},
                100,
                0,
                0},
        PanCase{
            "NoOverflowDownArrowGoesToTheEnd", 160, 160, Qt::Vertical, {Act::LineAdd}, 100, 0, 0},
        PanCase{"NoOverflowThumbLeavesTheCropAtZero",
                160,
                160,
                Qt::Horizontal,
                {Act::Track70},
                70,
                0,
                0},
        PanCase{"WithoutAPictureTheThumbIsStored", 0, 0, Qt::Horizontal, {Act::Track30}, 30, 0, 0},
        PanCase{"WithoutAPictureArrowsGoToZero",
                0,
                0,
                Qt::Vertical,
                {Act::Track30, Act::LineAdd},
                0,
                0,
                0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Window, NoOverflowThenZoomInStartsAtTheFarEdge) {
  showPicture(160, 160);
  click(horizontal(), widget(horizontal())->partRect(QStyle::SC_ScrollBarAddLine).center());
  ASSERT_EQ(dlg->editor().pan(PanAxis::Horizontal), 100);
  zoom()->SetPos(100);
  releaseZoom();
  EXPECT_EQ(bitmapSize(dlg->editor().working()), (BitmapSize{800, 800}));
  EXPECT_EQ(dlg->editor().cropOrigin(PanAxis::Horizontal), 640);
  EXPECT_TRUE(previewShows(640, 0));
}

TEST_F(Window, AfterZoomingInAStepContinuesFromThePositionAtTheNewSize) {
  showPicture(160, 460);
  widget(vertical())->setSliderPosition(50);
  ASSERT_EQ(dlg->editor().cropOrigin(PanAxis::Vertical), 150);
  zoom()->SetPos(100);
  releaseZoom();
  ASSERT_EQ(bitmapSize(dlg->editor().working()), (BitmapSize{800, 2300}));
  EXPECT_EQ(dlg->editor().cropOrigin(PanAxis::Vertical), 1070) << "50 % of the 2140-pixel overflow";
  click(vertical(), widget(vertical())->partRect(QStyle::SC_ScrollBarAddLine).center());
  EXPECT_EQ(dlg->editor().cropOrigin(PanAxis::Vertical), 1072);
  EXPECT_EQ(dlg->editor().pan(PanAxis::Vertical), 50);
  EXPECT_TRUE(previewShows(0, 1070));
}

// Zoom.

struct ZoomCase {
  int width;
  int height;
  int zoom;
  BitmapSize working;
};

void PrintTo(const ZoomCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " at " << c.zoom;
}

class Zoom : public Window, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(Zoom, AppliesWhenTheSliderIsReleased) {
  const ZoomCase& c = GetParam();
  showPicture(c.width, c.height);
  zoom()->SetPos(c.zoom);
  EXPECT_EQ(dlg->editor().zoom(), 0) << "setting the slider is no zoom";
  releaseZoom();
  EXPECT_EQ(dlg->editor().zoom(), c.zoom);
  EXPECT_EQ(dlg->GetDlgItemText(IDC_ZOOM_VALUE), "zoom " + std::to_string(c.zoom));
  EXPECT_EQ(bitmapSize(dlg->editor().working()), c.working);
  EXPECT_EQ(dlg->editor().working().bitsPerPixel(), 32);
  EXPECT_TRUE(previewShows(0, 0));
}

// The keyboard has no release: each key that moves the slider zooms when it is let go, so the
// slider and the preview never disagree.
TEST_P(Zoom, AppliesWhenAKeyMovesTheSlider) {
  const ZoomCase& c = GetParam();
  showPicture(c.width, c.height);
  widget(zoom())->setFocus();
  QTest::keyClick(widget(zoom()), Qt::Key_End);
  EXPECT_EQ(dlg->editor().zoom(), 100);
  QTest::keyClick(widget(zoom()), Qt::Key_Home);
  for (int i = 0; i < c.zoom; ++i) {
    QTest::keyClick(widget(zoom()), Qt::Key_Right);
    ASSERT_EQ(dlg->editor().zoom(), zoom()->GetPos());
  }
  EXPECT_EQ(dlg->editor().zoom(), c.zoom);
  EXPECT_EQ(dlg->GetDlgItemText(IDC_ZOOM_VALUE), "zoom " + std::to_string(c.zoom));
  EXPECT_EQ(bitmapSize(dlg->editor().working()), c.working);
  EXPECT_TRUE(previewShows(0, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Zoom,
    ::testing::Values(ZoomCase{100, 50, 0, {320, 160}}, ZoomCase{100, 50, 50, {960, 480}},
                      ZoomCase{100, 50, 100, {1600, 800}}, ZoomCase{640, 480, 0, {213, 160}},
                      ZoomCase{640, 480, 1, {221, 166}}, ZoomCase{640, 480, 100, {1066, 799}}));

TEST_F(Window, DraggingTheSliderZoomsOnlyOnRelease) {
  showPicture(640, 480);
  const QPoint from = widget(zoom())->partRect(QStyle::SC_SliderHandle).center();
  const QPoint to(widget(zoom())->width() + 30, from.y());
  testing_support::sendMouse(zoom(), QEvent::MouseButtonPress, from, Qt::LeftButton);
  testing_support::sendMouse(zoom(), QEvent::MouseMove, to, Qt::LeftButton);
  EXPECT_EQ(zoom()->GetPos(), 100);
  EXPECT_EQ(dlg->editor().zoom(), 0);
  EXPECT_EQ(bitmapSize(dlg->editor().working()), (BitmapSize{213, 160}));
  testing_support::sendMouse(zoom(), QEvent::MouseButtonRelease, to, Qt::NoButton);
  EXPECT_EQ(dlg->editor().zoom(), 100);
  EXPECT_EQ(bitmapSize(dlg->editor().working()), (BitmapSize{1066, 799}));
}

// A drag shows an approximate preview as it goes; after the release the zoom is exactly the one
// a click at the same place gives.
TEST_F(Window, ADraggedZoomEndsAsAClickedOne) {
  showPicture(640, 480);
  const ToolkitBitmap atZero = dlg->editor().preview();
  const QPoint from = widget(zoom())->partRect(QStyle::SC_SliderHandle).center();
  const QPoint to(widget(zoom())->width() * 2 / 3, from.y());
  testing_support::sendMouse(zoom(), QEvent::MouseButtonPress, from, Qt::LeftButton);
  testing_support::sendMouse(zoom(), QEvent::MouseMove, to, Qt::LeftButton);
  const int dragged = zoom()->GetPos();
  ASSERT_GT(dragged, 10);
  EXPECT_EQ(dlg->editor().zoom(), 0);
  EXPECT_FALSE(std::equal(atZero.pixels().begin(), atZero.pixels().end(),
                          dlg->editor().preview().pixels().begin()))
      << "the preview follows the drag";
  testing_support::sendMouse(zoom(), QEvent::MouseButtonRelease, to, Qt::NoButton);
  const ToolkitBitmap draggedWorking = dlg->editor().working();
  const ToolkitBitmap draggedPreview = dlg->editor().preview();

  CountingDlg clicked;
  clicked.Create();
  clicked.ShowWindow(true);
  clicked.editor().edit(picture, 0, 0, 0);
  auto* slider = clicked.item<ui::Trackbar>(IDC_ZOOM);
  slider->SetPos(dragged);
  click(slider, widget(slider)->partRect(QStyle::SC_SliderHandle).center());
  ASSERT_EQ(clicked.editor().zoom(), dragged);
  EXPECT_EQ(bitmapSize(draggedWorking), bitmapSize(clicked.editor().working()));
  EXPECT_TRUE(std::equal(draggedWorking.pixels().begin(), draggedWorking.pixels().end(),
                         clicked.editor().working().pixels().begin()));
  EXPECT_TRUE(std::equal(draggedPreview.pixels().begin(), draggedPreview.pixels().end(),
                         clicked.editor().preview().pixels().begin()));
}

TEST_F(Window, TheWheelOnTheSliderZooms) {
  showPicture(640, 480);
  const QPointF at = widget(zoom())->rect().center();
  QWheelEvent up(at, widget(zoom())->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget(zoom()), &up);
  ASSERT_GT(zoom()->GetPos(), 0);
  EXPECT_EQ(dlg->editor().zoom(), zoom()->GetPos());
  EXPECT_EQ(bitmapSize(dlg->editor().working()),
            workingSizeForZoom(BitmapSize{640, 480}, zoom()->GetPos()));
}

// The preview takes the keyboard: each key does what its scroll-bar or slider action does.
struct KeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  int zoom;   // afterwards
  int panX;   // afterwards
  int panY;   // afterwards
  int cropX;  // afterwards
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class PreviewKeys : public Window, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PreviewKeys, PanAndZoomLikeTheBars) {
  const KeyCase& c = GetParam();
  showPicture(640, 480);  // working 213 × 160 at zoom 0: 53 pixels across
  widget(horizontal())->setSliderPosition(50);
  widget(vertical())->setSliderPosition(50);
  QWidget* preview = widget(dlg->GetDlgItem(IDC_PREVIEW));
  preview->setFocus();
  ASSERT_EQ(widget(dlg.get())->focusWidget(), preview);
  QTest::keyClick(preview, static_cast<Qt::Key>(c.key), c.modifiers);
  EXPECT_EQ(dlg->editor().zoom(), c.zoom);
  EXPECT_EQ(zoom()->GetPos(), c.zoom);
  EXPECT_EQ(horizontal()->GetScrollPos(), c.panX);
  EXPECT_EQ(vertical()->GetScrollPos(), c.panY);
  EXPECT_EQ(dlg->editor().pan(PanAxis::Horizontal), c.panX);
  EXPECT_EQ(dlg->editor().cropOrigin(PanAxis::Horizontal), c.cropX);
  EXPECT_TRUE(previewShows(c.cropX, dlg->editor().cropOrigin(PanAxis::Vertical)));
  EXPECT_EQ(widget(dlg.get())->focusWidget(), preview) << "the keys leave the focus where it is";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PreviewKeys,
    ::testing::Values(KeyCase{"Left", Qt::Key_Left, Qt::NoModifier, 0, 45, 50, 24},
                      KeyCase{"Right", Qt::Key_Right, Qt::NoModifier, 0, 52, 50, 28},
                      KeyCase{"PageUpAcross", Qt::Key_PageUp, Qt::ControlModifier, 0, 11, 50, 6},
                      KeyCase{"Home", Qt::Key_Home, Qt::NoModifier, 0, 0, 50, 0},
                      KeyCase{"End", Qt::Key_End, Qt::NoModifier, 0, 100, 50, 53},
                      KeyCase{"Plus", Qt::Key_Plus, Qt::NoModifier, 1, 50, 50, 30},
                      KeyCase{"Minus", Qt::Key_Minus, Qt::NoModifier, 0, 50, 50, 26}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Window, ResetPutsZoomAndPanBackWithoutRescaling) {
  showPicture(640, 480);
  zoom()->SetPos(60);
  releaseZoom();
  widget(horizontal())->setSliderPosition(70);
  const BitmapSize zoomed = bitmapSize(dlg->editor().working());
  dlg->resetZoomAndPan();
  EXPECT_EQ(zoom()->GetPos(), 0);
  EXPECT_EQ(horizontal()->GetScrollPos(), 0);
  EXPECT_EQ(dlg->editor().zoom(), 0);
  EXPECT_EQ(dlg->editor().pan(PanAxis::Horizontal), 0);
  EXPECT_EQ(dlg->editor().cropOrigin(PanAxis::Horizontal), 0);
  EXPECT_EQ(bitmapSize(dlg->editor().working()), zoomed);
}

// OK and Cancel.

TEST_F(Window, EnterOnTheDefaultButtonSavesAndKeepsTheWindowOpen) {
  widget(dlg.get())->activateWindow();
  widget(list())->setFocus();
  QTest::keyClick(widget(list()), Qt::Key_Return);
  EXPECT_EQ(dlg->saves, 1);
  click(widget(dlg->GetDlgItem(IDC_SAVE)), QPoint(5, 5));
  EXPECT_EQ(dlg->saves, 2);
  EXPECT_TRUE(dlg->IsWindowVisible());
}

TEST_F(Window, EnterDoesNothingWhileSaveIsDisabled) {
  dlg->GetDlgItem(IDC_SAVE)->EnableWindow(false);
  widget(list())->setFocus();
  QTest::keyClick(widget(list()), Qt::Key_Return);
  EXPECT_EQ(dlg->saves, 0);
  EXPECT_TRUE(dlg->IsWindowVisible());
}

enum class CancelBy { Escape, ExitButton, CloseBox, SystemClose };

class Cancel : public Window, public ::testing::WithParamInterface<CancelBy> {};

TEST_P(Cancel, EndsTheModalRunAtOnce) {
  showPicture(300, 200);  // unsaved work does not hold it back
  QTimer::singleShot(5000, widget(dlg.get()),
                     [this] { widget(dlg.get())->done(-1); });  // a safety net, not a result
  whenModalShown([this](QWidget*) {
    switch (GetParam()) {
      case CancelBy::Escape:
        QTest::keyClick(widget(dlg.get()), Qt::Key_Escape);
        break;
      case CancelBy::ExitButton:
        click(widget(dlg->GetDlgItem(IDC_EXIT)), QPoint(5, 5));
        break;
      case CancelBy::CloseBox:
        widget(dlg.get())->close();
        break;
      case CancelBy::SystemClose:
        dlg->OnSysCommand(ui::SC_CLOSE, 0);
        break;
    }
  });
  EXPECT_EQ(dlg->DoModal(), ui::IDCANCEL);
  EXPECT_FALSE(dlg->IsWindowVisible());
  EXPECT_EQ(dlg->saves, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, Cancel,
                         ::testing::Values(CancelBy::Escape, CancelBy::ExitButton,
                                           CancelBy::CloseBox, CancelBy::SystemClose));

// About box.

struct AboutSeen {
  bool shown = false;
  std::string title;
  std::string text;
  bool okIsDefault = false;
};

// Reads the About box once it is up and closes it with its OK button.
void readAndCloseAbout(AboutSeen& seen) {
  whenModalShown([&seen](QWidget* modal) {
    auto* native = dynamic_cast<ui::NativeDialog*>(modal);
    if (native == nullptr) {
      return;
    }
    ui::Dialog* about = &native->owner();
    seen.shown = true;
    seen.title = about->GetWindowText();
    for (const auto& control : about->controls()) {
      if (dynamic_cast<ui::StaticText*>(control.get()) != nullptr) {
        seen.text = control->GetWindowText();
      }
    }
    auto* ok = about->item<ui::PushButton>(ui::IDOK);
    seen.okIsDefault = ok != nullptr && ok->IsDefault();
    if (ok != nullptr) {
      click(ok, QPoint(5, 5));
    }
  });
}

class AboutCommand : public Window,
                     public ::testing::WithParamInterface<std::pair<unsigned, bool>> {};

TEST_P(AboutCommand, OpensForIds16To31) {
  AboutSeen seen;
  readAndCloseAbout(seen);
  dlg->OnSysCommand(GetParam().first, 0);
  QApplication::processEvents();  // lets the reader run when no box came up
  EXPECT_EQ(seen.shown, GetParam().second);
  if (GetParam().second) {
    EXPECT_EQ(seen.title, "About Quendrel");
    EXPECT_EQ(seen.text, "Quendrel Version 1.0");
    EXPECT_TRUE(seen.okIsDefault);
  }
  EXPECT_TRUE(dlg->IsWindowVisible());
}

INSTANTIATE_TEST_SUITE_P(Ids, AboutCommand,
                         ::testing::Values(std::pair{16U, true}, std::pair{17U, true},
                                           std::pair{31U, true}, std::pair{15U, false},
                                           std::pair{32U, false}));

TEST_F(Window, AboutOpensFromTheContextMenu) {
  AboutSeen seen;
  whenModalShown([&seen](QWidget* popup) {
    auto* menu = qobject_cast<QMenu*>(popup);
    ASSERT_NE(menu, nullptr) << "no context menu came up";
    QAction* about = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->data().toUInt() == IDM_ABOUTBOX) {
        about = action;
      }
    }
    ASSERT_NE(about, nullptr);
    readAndCloseAbout(seen);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(about).center());
  });
  const QPoint at = frame().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget(dlg.get())->mapToGlobal(at));
  QApplication::sendEvent(widget(dlg.get()), &event);
  QApplication::processEvents();
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.title, "About Quendrel");
}

}  // namespace
