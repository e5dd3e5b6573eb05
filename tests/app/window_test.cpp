// The main window through user input on its real controls, on either backend of the dialog layer:
// start-up state, painting, zoom and pan, the OK and Cancel commands and the About box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "editing/photo_geometry.h"
#include "tests/app/window_fixture.h"

namespace {

using testing_support::BarPart;
using testing_support::click;
using testing_support::Key;
using testing_support::partCentre;
using testing_support::pixelAt;
using testing_support::Point;
using testing_support::rgbOf;
using testing_support::whenModalShown;
using window_tests::AboutSeen;
using window_tests::CountingDlg;
using window_tests::readAndCloseAbout;
using window_tests::Window;

// Start-up.

TEST_F(Window, StartsWithEveryControlCaptionedShownAndEnabled) {
  // Rows stand in the order in which the dialog holds its controls, since the loop below compares
  // by index. The enabled field defaults to true, so a row names it when the control starts
  // disabled.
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
      // Frame Face waits for a photo being edited.
      {IDC_FRAME_FACE, "Frame Fa&ce", true, false},
      {IDC_FINALIZE_IMAGE, "&Finalize Current Image", true},
      {IDC_ZOOM_LABEL, "Zoom", true},
      // Added later, after the first layout: Remove waits for a selection.
      {IDC_REMOVE_IMAGE, "Re&move Image", true, false},
      {IDC_AS_ON_PHONE, "As on the &phone", true},
      // The files waiting to be added, none at the start, and the buttons that skip them.
      {IDC_WAITING_FILES, "", true},
      {IDC_SKIP_NEXT, "S&kip Next", true, false},
      {IDC_SKIP_REST, "Skip Res&t", true, false},
      // What Frame Face has to say, nothing at the start.
      {IDC_FACE_NOTE, "", true},
  };
  // Stops the test on a different count, because the loop indexes controls() by the table's
  // length. A control added to the dialog needs its row here, at the same place in the order.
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
  const testing_support::Frame frame = testing_support::frameOf(*dlg);
  EXPECT_FALSE(frame.resizable);
  EXPECT_FALSE(frame.maximizeBox);
  EXPECT_TRUE(frame.minimizeBox);
}

TEST_F(Window, StartsWithZoomAndPanAtZeroAndAnEmptyFilenameList) {
  EXPECT_EQ(zoom()->GetRangeMin(), 0);
  EXPECT_EQ(zoom()->GetRangeMax(), 100);
  EXPECT_EQ(zoom()->GetPos(), 0);
  // The limit follows from the range and the page: the last position is nMax - nPage + 1, here 103
  // - 4 + 1 = 100. Positions can therefore be read as percentages.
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
  // The number before the first photo's: the next one given out is 2001, as the tests of waiting
  // files expect.
  EXPECT_EQ(dlg->lastPhotoId(), 2000);
  EXPECT_EQ(dlg->editor().picture(), nullptr);
  EXPECT_TRUE(dlg->editor().working().empty());
  EXPECT_TRUE(dlg->editor().preview().empty());

  EXPECT_EQ(list()->GetColumnCount(), 2);
  EXPECT_EQ(list()->GetColumnHeading(0), "Filename");
  EXPECT_EQ(list()->GetColumnHeading(1), "Number");
  // The columns fill the list's inside exactly: nothing cut off, no horizontal scroll bar.
  EXPECT_EQ(list()->GetColumnWidth(0) + list()->GetColumnWidth(1), list()->GetClientWidth());
  // The border may take fewer than 10 pixels. Without this bound the columns could fill an inside
  // that had itself become too narrow.
  EXPECT_GT(list()->GetClientWidth(), list()->GetWindowRect().width() - 10);
  EXPECT_EQ(list()->GetItemCount(), 0);
  EXPECT_TRUE(testing_support::selectsSeveral(*list()));
}

// The item goes straight into the control, past the photo commands, so what is checked is the
// reset of the view itself. Two columns afterwards also mean that the reset did not add the
// headings a second time.
TEST_F(Window, ResettingTheListViewLeavesItsColumnsAndNoItems) {
  list()->InsertItem(0, "a.png");
  dlg->resetPhotoListView();
  EXPECT_EQ(list()->GetColumnCount(), 2);
  EXPECT_EQ(list()->GetColumnHeading(0), "Filename");
  EXPECT_EQ(list()->GetItemCount(), 0);
}

TEST_F(Window, TabOrderIsTemplateOrderAndSaveHasTheFocus) {
  // The expected order holds controls that are hidden or disabled at the start, such as Delete
  // Image and Skip Next. The pan bars and the text labels are absent: the pan bars are worked by
  // mouse, or by the preview's keys.
  EXPECT_EQ(testing_support::tabOrder(*dlg),
            (std::vector<int>{IDC_SAVE, IDC_OPEN_IMAGEDB, IDC_ADD_IMAGE, IDC_DELETE_IMAGE,
                              IDC_REPLACE_IMAGE, IDC_EXIT, IDC_ZOOM, IDC_PREVIEW, IDC_PHOTO_LIST,
                              IDC_FRAME_FACE, IDC_FINALIZE_IMAGE, IDC_REMOVE_IMAGE, IDC_AS_ON_PHONE,
                              IDC_SKIP_NEXT, IDC_SKIP_REST}));
  EXPECT_EQ(testing_support::focusedControl(*dlg), dlg->GetDlgItem(IDC_SAVE));
}

// Every button and the check box has a mnemonic letter of its own, and Alt with it presses it.
TEST_F(Window, MnemonicsAreUniqueAndPressTheirButton) {
  std::string letters;
  for (const auto& control : dlg->controls()) {
    const std::string caption = control->GetWindowText();
    const std::size_t amp = caption.find('&');
    const bool button = dynamic_cast<ui::PushButton*>(control.get()) != nullptr ||
                        dynamic_cast<ui::CheckBox*>(control.get()) != nullptr;
    // Hidden controls are passed over because Delete Image is hidden and its caption has no
    // ampersand; it would fail the check below.
    if (!button || !control->IsWindowVisible()) {
      continue;
    }
    // Must come before the letter is read: npos + 1 wraps to 0, so a caption without an ampersand
    // would quietly give its first letter.
    ASSERT_NE(amp, std::string::npos) << caption << " has no mnemonic";
    // The cast to unsigned char keeps tolower defined for bytes above 127, which may be negative
    // as plain char.
    const char letter =
        static_cast<char>(std::tolower(static_cast<unsigned char>(caption[amp + 1])));
    EXPECT_EQ(letters.find(letter), std::string::npos) << caption << " repeats '" << letter << "'";
    letters += letter;
  }
  // Ten buttons and the check box: s, o, a, r, x, c, f, m, p, k and t. The count catches a control
  // that the filter above silently left out; a new button with a mnemonic raises it.
  EXPECT_EQ(letters.size(), 11u);

  // Alt with a letter is handled by the active window, so the window has to be active before the
  // key is sent.
  ASSERT_TRUE(testing_support::activate(*dlg));
  testing_support::pressKey(*dlg, Key::A, testing_support::kAlt);
  // A mnemonic presses its button visibly, which clicks a moment later.
  for (int waited = 0; waited < 2000 && responder.fileRequests.empty(); waited += 20) {
    testing_support::wait(20);
  }
  // The responder's record of a requested file dialog is the proof that the button was pressed.
  // The wait above gives up after about two seconds, and then this reports the failure.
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
  // Stops here on another count, since the two entries are then read by index: a separator, then
  // the About item.
  ASSERT_EQ(actions.size(), 2U);
  EXPECT_TRUE(actions[0].separator());
  EXPECT_EQ(actions[1].text, "&About Quendrel...");
  EXPECT_EQ(actions[1].id, IDM_ABOUTBOX);
}

// Painting.

TEST_F(Window, PaintsABlackSquareBeforeAnyPhoto) {
  const ToolkitBitmap shot = testing_support::grabWindow(*dlg);
  // The square starts at the frame's corner but has a fixed size of 160 by 160, so a frame laid
  // out larger does not widen the area that must be black.
  const ui::Rect preview{frame().x, frame().y, 160, 160};
  const testing_support::Rgb black{};
  for (int y = preview.top(); y <= preview.bottom(); ++y) {
    for (int x = preview.left(); x <= preview.right(); ++x) {
      ASSERT_EQ(pixelAt(shot, x, y), black) << x << "," << y;
    }
  }
  // Looks just outside the square, to the right and then below. Without these two probes a window
  // painted black all over would pass.
  EXPECT_NE(pixelAt(shot, preview.right() + 3, preview.top() + 5), black)
      << "the square is 160 pixels wide, no more";
  EXPECT_NE(pixelAt(shot, preview.left() + 5, preview.bottom() + 3), black);
}

TEST_F(Window, PaintsThePreviewOneToOneAtTheFrameCorner) {
  showPicture(300, 200);
  // Going by the sizes in the Zoom cases, 300 × 200 is fitted to 240 × 160, which leaves 80 pixels
  // across. Position 40 then starts the preview at column 32, so the painting is compared away
  // from the picture's corner.
  testing_support::moveThumb(*horizontal(), 40);  // the thumb dragged: pan to 40
  const ToolkitBitmap shot = testing_support::grabWindow(*dlg);
  const ToolkitBitmap& preview = dlg->editor().preview();
  for (int y = 0; y < 160; ++y) {
    for (int x = 0; x < 160; ++x) {
      // Stops at the first wrong pixel; going on could print up to 25,600 failures.
      ASSERT_EQ(pixelAt(shot, frame().x + x, frame().y + y), rgbOf(preview.row(y) + 4 * x))
          << x << "," << y;
    }
  }
}

TEST_F(Window, MinimizingAndRestoringKeepsTheListAndThePreview) {
  showPicture(300, 200);
  list()->InsertItem(0, "photo.png");
  // Taken by value on purpose of the comparison below: a reference would name the editor's current
  // preview, which would then be compared with itself.
  const ToolkitBitmap preview = dlg->editor().preview();
  dlg->OnSysCommand(ui::SC_MINIMIZE, 0);
  EXPECT_TRUE(dlg->IsIconic());
  dlg->OnSysCommand(ui::SC_RESTORE, 0);
  EXPECT_FALSE(dlg->IsIconic());
  EXPECT_EQ(list()->GetItemCount(), 1);
  // Has to hold before std::equal, which reads as many bytes from the second range as the first
  // one has and would run past the end of an empty preview.
  ASSERT_FALSE(dlg->editor().preview().empty());
  EXPECT_TRUE(std::equal(preview.pixels().begin(), preview.pixels().end(),
                         dlg->editor().preview().pixels().begin()));
  // One pixel from inside the preview is enough to tell that the restored window is painted again;
  // the bytes in memory were compared above.
  const ToolkitBitmap shot = testing_support::grabWindow(*dlg);
  EXPECT_EQ(pixelAt(shot, frame().left() + 20, frame().top() + 10),
            rgbOf(preview.row(10) + 4 * 20));
}

// Pan.

enum class Act {
  LineAdd,
  LineSub,
  PageAdd,
  PageSub,
  Home,
  End,
  // The number is the position the thumb is dragged to, on the bar's scale of 0 to 100, not a
  // distance in pixels.
  Track30,
  Track50,
  Track70,
  Track100,
  DragToEnd
};

// The three results are kept apart because they can differ. In the cases below the vertical
// preview follows the bar's whole percents and the horizontal one follows the origin. One line
// down with 300 pixels of overflow gives origin 2, position 0 (2 × 100 / 300 cut) and a preview
// still at row 0; one line right gives the same origin and position but a preview at column 2.
struct PanCase {
  const char* name;
  int width;  // 0: no current picture
  int height;
  PanAxis axis;
  std::vector<Act> acts;
  int position;  // of the bar afterwards
  // Moved by lines and pages in pixels, and by the thumb in percents. Home and End on the bar
  // leave it where it was, so it can disagree with the position, as in origin 150 at position 0.
  int origin;    // cropX or cropY afterwards
  int shown;     // left or top of the preview within the working picture
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the type. Without it a failing case would be shown as raw bytes.
void PrintTo(const PanCase& c, std::ostream* os) {
  *os << c.name;
}

class Pan : public Window, public ::testing::WithParamInterface<PanCase> {
 protected:
  // Turns a step into real mouse or keyboard input on the bar. The part's centre is worked out
  // anew for each click, because an earlier step may have moved the thumb and with it the page
  // areas.
  void act(ui::ScrollBar& bar, Act what) {
    switch (what) {
      case Act::LineAdd:
        click(bar, partCentre(bar, BarPart::LineForward));
        break;
      case Act::LineSub:
        click(bar, partCentre(bar, BarPart::LineBack));
        break;
      case Act::PageAdd:
        click(bar, partCentre(bar, BarPart::PageForward));
        break;
      case Act::PageSub:
        click(bar, partCentre(bar, BarPart::PageBack));
        break;
      case Act::Home:
        // The key is sent to the bar itself; the pan bars are not in the tab order, so a user does
        // not get there with Tab.
        testing_support::pressKey(bar, Key::Home);
        break;
      case Act::End:
        testing_support::pressKey(bar, Key::End);
        break;
      case Act::Track30:
        testing_support::moveThumb(bar, 30);
        break;
      case Act::Track50:
        testing_support::moveThumb(bar, 50);
        break;
      case Act::Track70:
        testing_support::moveThumb(bar, 70);
        break;
      case Act::Track100:
        testing_support::moveThumb(bar, 100);
        break;
      case Act::DragToEnd: {
        // Taken at the moment of the drag, since the thumb's place depends on the steps before it.
        const Point from = partCentre(bar, BarPart::Thumb);
        const ui::Rect size = bar.GetWindowRect();
        // Past the end, but near enough that the bar keeps following the mouse.
        const Point beyond =
            bar.IsHorizontal() ? Point{size.w + 10, from.y} : Point{from.x, size.h + 10};
        testing_support::drag(bar, from, beyond);
        break;
      }
    }
  }
};

// Checks that four things agree after the steps: the bar, the editor's pan, the hidden value label
// and the origin. With a picture it also compares the preview's pixels with the working picture.
TEST_P(Pan, ScrollCodesMoveTheBarTheOriginAndThePreview) {
  const PanCase& c = GetParam();
  // Width 0 leaves the editor without a picture. The steps still run, so the case shows what the
  // bar does then, but the preview is left out at the end as there are no pixels to compare.
  if (c.width > 0) {
    showPicture(c.width, c.height);
  }
  const bool across = c.axis == PanAxis::Horizontal;
  ui::ScrollBar* bar = across ? horizontal() : vertical();
  for (Act what : c.acts) {
    act(*bar, what);
  }
  EXPECT_EQ(bar->GetScrollPos(), c.position);
  EXPECT_EQ(across ? dlg->editor().pan(PanAxis::Horizontal) : dlg->editor().pan(PanAxis::Vertical),
            c.position);
  // Both pan labels are written with the prefix "Zoom: ", for instance "Zoom: 49", while the
  // zoom's own label has a small letter and no colon. The texts are compared literally.
  EXPECT_EQ(dlg->GetDlgItemText(across ? IDC_PAN_HORIZONTAL_VALUE : IDC_PAN_VERTICAL_VALUE),
            "Zoom: " + std::to_string(c.position));
  EXPECT_EQ(across ? dlg->editor().cropOrigin(PanAxis::Horizontal)
                   : dlg->editor().cropOrigin(PanAxis::Vertical),
            c.origin);
  if (c.width > 0) {
    // The other axis is expected at 0 because the pictures in the cases measure 160 across it and
    // so have nothing to pan there.
    EXPECT_TRUE(previewShows(across ? c.shown : 0, across ? 0 : c.shown));
  }
}

// With 160 as the shorter side, the picture is not rescaled at zoom 0, so overflow is the longer
// side minus 160. The thumb at 50 with height 460 gives 150, and one line back gives 148, position
// 49 (148 × 100 / 300) and preview row 49 × 3 = 147. From 30, five pages of 20 pixels go 90, 70,
// 50, 30, 10 and stop at 0. Width 189 has an overflow of 29 and is expected to reach 28 at
// position 100, so the rounding is held fixed too.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pan,
    ::testing::Values(
        // Height 460 leaves 300 pixels of overflow: a line is 2 pixels, a position 3.
        PanCase{"FirstDownArrowMovesTheOriginNotThePreview",
                160,
                460,
                PanAxis::Vertical,
                {Act::LineAdd},
                0,
                2,
                0},
        PanCase{"SecondDownArrowReachesPositionOne",
                160,
                460,
                PanAxis::Vertical,
                {Act::LineAdd, Act::LineAdd},
                1,
                4,
                3},
        PanCase{"RightArrowMovesThePreviewTwoPixels",
                460,
                160,
                PanAxis::Horizontal,
                {Act::LineAdd},
                0,
                2,
                2},
        PanCase{
            "RightPageMovesTwentyPixels", 460, 160, PanAxis::Horizontal, {Act::PageAdd}, 6, 20, 20},
        PanCase{
            "DownPageMovesByWholePercents", 160, 460, PanAxis::Vertical, {Act::PageAdd}, 6, 20, 18},
        PanCase{"LeftArrowAtTheStartStays", 460, 160, PanAxis::Horizontal, {Act::LineSub}, 0, 0, 0},
        PanCase{"UpArrowContinuesFromTheThumb",
                160,
                460,
                PanAxis::Vertical,
                {Act::Track50, Act::LineSub},
                49,
                148,
                147},
        PanCase{
            "LeftPageStopsAtZero",
            460,
            160,
            PanAxis::Horizontal,
            {Act::Track30, Act::PageSub, Act::PageSub, Act::PageSub, Act::PageSub, Act::PageSub},
            0,
            0,
            0},
        PanCase{"ThumbAt100OfWidth189Gives28",
                189,
                160,
                PanAxis::Horizontal,
                {Act::Track100},
                100,
                28,
                28},
        PanCase{"ThumbAt50OfWidth480Gives160",
                480,
                160,
                PanAxis::Horizontal,
                {Act::Track50},
                50,
                160,
                160},
        PanCase{"ThumbDraggedToTheEndOfWidth480Gives320",
                480,
                160,
                PanAxis::Horizontal,
                {Act::DragToEnd},
                100,
                320,
                320},
        PanCase{"ThumbDraggedToTheBottom",
                160,
                460,
                PanAxis::Vertical,
                {Act::DragToEnd},
                100,
                300,
                300},
        PanCase{
            "TopKeepsTheOrigin", 160, 460, PanAxis::Vertical, {Act::Track50, Act::Home}, 0, 150, 0},
        PanCase{"BottomKeepsTheOrigin", 160, 460, PanAxis::Vertical, {Act::End}, 100, 0, 300},
        PanCase{"RightEndKeepsTheOriginAndThePreview",
                460,
                160,
                PanAxis::Horizontal,
                {Act::End},
                100,
                0,
                0},
        PanCase{"NoOverflowRightArrowGoesToTheEnd",
                160,
                160,
                PanAxis::Horizontal,
                {Act::LineAdd},
                100,
                0,
                0},
        PanCase{"NoOverflowDownArrowGoesToTheEnd",
                160,
                160,
                PanAxis::Vertical,
                {Act::LineAdd},
                100,
                0,
                0},
        PanCase{"NoOverflowThumbLeavesTheCropAtZero",
                160,
                160,
                PanAxis::Horizontal,
                {Act::Track70},
                70,
                0,
                0},
        PanCase{
            "WithoutAPictureTheThumbIsStored", 0, 0, PanAxis::Horizontal, {Act::Track30}, 30, 0, 0},
        PanCase{"WithoutAPictureArrowsGoToZero",
                0,
                0,
                PanAxis::Vertical,
                {Act::Track30, Act::LineAdd},
                0,
                0,
                0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Window, NoOverflowThenZoomInStartsAtTheFarEdge) {
  showPicture(160, 160);
  // With no overflow one step sends the bar to 100, as in the table above. The position is kept
  // although there is nothing to pan yet.
  click(*horizontal(), partCentre(*horizontal(), BarPart::LineForward));
  ASSERT_EQ(dlg->editor().pan(PanAxis::Horizontal), 100);
  zoom()->SetPos(100);
  // SetPos moves the slider without zooming; the click on its thumb is what makes the window take
  // the new value.
  releaseZoom();
  EXPECT_EQ(bitmapSize(dlg->editor().working()), (BitmapSize{800, 800}));
  // Zoom 100 makes 160 into 800, which leaves 640 pixels. The stored position of 100 percent now
  // means all of them, so the preview jumps to the right edge.
  EXPECT_EQ(dlg->editor().cropOrigin(PanAxis::Horizontal), 640);
  EXPECT_TRUE(previewShows(640, 0));
}

TEST_F(Window, AfterZoomingInAStepContinuesFromThePositionAtTheNewSize) {
  showPicture(160, 460);
  testing_support::moveThumb(*vertical(), 50);
  ASSERT_EQ(dlg->editor().cropOrigin(PanAxis::Vertical), 150);
  zoom()->SetPos(100);
  releaseZoom();
  ASSERT_EQ(bitmapSize(dlg->editor().working()), (BitmapSize{800, 2300}));
  EXPECT_EQ(dlg->editor().cropOrigin(PanAxis::Vertical), 1070) << "50 % of the 2140-pixel overflow";
  click(*vertical(), partCentre(*vertical(), BarPart::LineForward));
  // The step starts from the origin as recomputed for the new size, not from the 150 before the
  // zoom. A line is still 2 pixels, whatever the size of the working picture.
  EXPECT_EQ(dlg->editor().cropOrigin(PanAxis::Vertical), 1072);
  EXPECT_EQ(dlg->editor().pan(PanAxis::Vertical), 50);
  // The origin is 1072, but 1072 × 100 / 2140 is cut to 50, and the vertical preview goes by that
  // percentage: 50 percent of 2140 is row 1070.
  EXPECT_TRUE(previewShows(0, 1070));
}

// Zoom.

struct ZoomCase {
  int width;
  int height;
  int zoom;
  // The size of the whole scaled picture, before the 160 × 160 preview is cut out of it.
  BitmapSize working;
};

void PrintTo(const ZoomCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " at " << c.zoom;
}

// The same cases run twice, once by releasing the slider and once by keys, so the two ways of
// zooming are held to the same sizes.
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
  // The comparison that follows steps through rows at four bytes a pixel, so the scaling has to
  // keep the depth.
  EXPECT_EQ(dlg->editor().working().bitsPerPixel(), 32);
  EXPECT_TRUE(previewShows(0, 0));
}

// The keyboard has no release: each key that moves the slider zooms when it is let go, so the
// slider and the preview never disagree.
TEST_P(Zoom, AppliesWhenAKeyMovesTheSlider) {
  const ZoomCase& c = GetParam();
  showPicture(c.width, c.height);
  // End and then Home take the slider through both ends of its range and leave it at 0, from where
  // one press of Right has to make one step.
  testing_support::pressKey(*zoom(), Key::End);
  EXPECT_EQ(dlg->editor().zoom(), 100);
  testing_support::pressKey(*zoom(), Key::Home);
  for (int i = 0; i < c.zoom; ++i) {
    testing_support::pressKey(*zoom(), Key::Right);
    // Compared after each key, so that a zoom lagging behind the slider is caught at the step
    // where it happens and not hidden by a later one.
    ASSERT_EQ(dlg->editor().zoom(), zoom()->GetPos());
  }
  EXPECT_EQ(dlg->editor().zoom(), c.zoom);
  EXPECT_EQ(dlg->GetDlgItemText(IDC_ZOOM_VALUE), "zoom " + std::to_string(c.zoom));
  // Up to a hundred zooms have come before this, yet the size must equal that of a single one.
  // Scaling the last working picture again instead of the original would let rounding errors add
  // up.
  EXPECT_EQ(bitmapSize(dlg->editor().working()), c.working);
  EXPECT_TRUE(previewShows(0, 0));
}

// The sizes fit a factor of 1 + zoom / 25 on a picture whose shorter side was first made 160. For
// 100 × 50 at 50 that is 320 × 160 times 3, or 960 × 480. For 640 × 480 at 1 it is 213.33 × 160
// times 1.04, cut to 221 × 166. At 100 the width 1066 comes from 213.33, not from 213, which would
// give 1065; the height is expected as 799, so a change in the order of rounding shows up here.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Zoom,
    ::testing::Values(ZoomCase{100, 50, 0, {320, 160}}, ZoomCase{100, 50, 50, {960, 480}},
                      ZoomCase{100, 50, 100, {1600, 800}}, ZoomCase{640, 480, 0, {213, 160}},
                      ZoomCase{640, 480, 1, {221, 166}}, ZoomCase{640, 480, 100, {1066, 799}}));

TEST_F(Window, DraggingTheSliderZoomsOnlyOnRelease) {
  showPicture(640, 480);
  const Point from = partCentre(*zoom(), BarPart::Thumb);
  // Lies 30 pixels past the slider's right end, so the thumb stops at 100 whatever the width of
  // the control.
  const Point to{zoom()->GetWindowRect().w + 30, from.y};
  testing_support::mousePress(*zoom(), from);
  testing_support::mouseMove(*zoom(), to);
  EXPECT_EQ(zoom()->GetPos(), 100);
  EXPECT_EQ(dlg->editor().zoom(), 0);
  // While the button is held the working picture keeps its size for zoom 0; the full scaling waits
  // for the release below.
  EXPECT_EQ(bitmapSize(dlg->editor().working()), (BitmapSize{213, 160}));
  testing_support::mouseRelease(*zoom(), to);
  EXPECT_EQ(dlg->editor().zoom(), 100);
  EXPECT_EQ(bitmapSize(dlg->editor().working()), (BitmapSize{1066, 799}));
}

// A drag shows an approximate preview as it goes; after the release the zoom is exactly the one
// a click at the same place gives.
TEST_F(Window, ADraggedZoomEndsAsAClickedOne) {
  showPicture(640, 480);
  const ToolkitBitmap atZero = dlg->editor().preview();
  const Point from = partCentre(*zoom(), BarPart::Thumb);
  const Point to{zoom()->GetWindowRect().w * 2 / 3, from.y};
  testing_support::mousePress(*zoom(), from);
  testing_support::mouseMove(*zoom(), to);
  // Read back from the slider, since the position under a given pixel depends on the control's
  // width and the backend. The second window is set to this same value.
  const int dragged = zoom()->GetPos();
  // Makes sure the drag went far enough for the preview to look different, without which the next
  // checks would prove little.
  ASSERT_GT(dragged, 10);
  EXPECT_EQ(dlg->editor().zoom(), 0);
  EXPECT_FALSE(std::equal(atZero.pixels().begin(), atZero.pixels().end(),
                          dlg->editor().preview().pixels().begin()))
      << "the preview follows the drag";
  testing_support::mouseRelease(*zoom(), to);
  const ToolkitBitmap draggedWorking = dlg->editor().working();
  const ToolkitBitmap draggedPreview = dlg->editor().preview();

  // A second window with an editor of its own, so nothing left over from the drag can reach the
  // result it is compared with. It is given the picture that showPicture kept, with the same
  // arguments.
  CountingDlg clicked;
  clicked.Create();
  clicked.ShowWindow(true);
  clicked.editor().edit(picture, 0, 0, 0);
  auto* slider = clicked.item<ui::Trackbar>(IDC_ZOOM);
  slider->SetPos(dragged);
  // The thumb already stands at the wanted position, so clicking its centre releases the slider
  // there without moving it.
  click(*slider, partCentre(*slider, BarPart::Thumb));
  ASSERT_EQ(clicked.editor().zoom(), dragged);
  EXPECT_EQ(bitmapSize(draggedWorking), bitmapSize(clicked.editor().working()));
  EXPECT_TRUE(std::equal(draggedWorking.pixels().begin(), draggedWorking.pixels().end(),
                         clicked.editor().working().pixels().begin()));
  EXPECT_TRUE(std::equal(draggedPreview.pixels().begin(), draggedPreview.pixels().end(),
                         clicked.editor().preview().pixels().begin()));
}

TEST_F(Window, TheWheelOnTheSliderZooms) {
  if (testing_support::underWine()) {
    GTEST_SKIP() << "Wine's trackbar ignores the mouse wheel; the trackbars of Windows and Qt move";
  }
  showPicture(640, 480);
  testing_support::wheelUp(*zoom());
  // How far one turn of the wheel moves the slider is left open, so the expected size below is
  // computed from the position it reached.
  ASSERT_GT(zoom()->GetPos(), 0);
  EXPECT_EQ(dlg->editor().zoom(), zoom()->GetPos());
  EXPECT_EQ(bitmapSize(dlg->editor().working()),
            workingSizeForZoom(BitmapSize{640, 480}, zoom()->GetPos()));
}

// The preview takes the keyboard: each key does what its scroll-bar or slider action does.
struct KeyCase {
  const char* name;
  Key key;
  unsigned modifiers;
  int zoom;   // afterwards
  int panX;   // afterwards
  int panY;   // afterwards
  // There is no such field for the vertical origin; the test reads that one from the editor.
  int cropX;  // afterwards
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class PreviewKeys : public Window, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PreviewKeys, PanAndZoomLikeTheBars) {
  const KeyCase& c = GetParam();
  showPicture(640, 480);  // working 213 × 160 at zoom 0: 53 pixels across
  // Both bars start in the middle so that a key has room to move either way. The vertical one has
  // no overflow at zoom 0 and just stores its position, which shows that the keys across leave it
  // alone.
  testing_support::moveThumb(*horizontal(), 50);
  testing_support::moveThumb(*vertical(), 50);
  const ui::Control* preview = dlg->GetDlgItem(IDC_PREVIEW);
  testing_support::setFocus(*preview);
  ASSERT_EQ(testing_support::focusedControl(*dlg), preview);
  testing_support::pressKey(*preview, c.key, c.modifiers);
  EXPECT_EQ(dlg->editor().zoom(), c.zoom);
  EXPECT_EQ(zoom()->GetPos(), c.zoom);
  EXPECT_EQ(horizontal()->GetScrollPos(), c.panX);
  EXPECT_EQ(vertical()->GetScrollPos(), c.panY);
  EXPECT_EQ(dlg->editor().pan(PanAxis::Horizontal), c.panX);
  EXPECT_EQ(dlg->editor().cropOrigin(PanAxis::Horizontal), c.cropX);
  // The row comes from the editor because it changes with the zoom: at zoom 1 the working picture
  // is 166 high, and 50 percent of those 6 extra pixels is no longer row 0.
  EXPECT_TRUE(previewShows(c.cropX, dlg->editor().cropOrigin(PanAxis::Vertical)));
  EXPECT_EQ(testing_support::focusedControl(*dlg), preview)
      << "the keys leave the focus where it is";
}

// Position 50 of 53 pixels is origin 26. Left gives 24 and position 45 (24 × 100 / 53), Right
// gives 28 and 52, and Control with Page Up goes 20 back to 6 and 11. Unlike Home and End on the
// bar, these keys move the origin as well, to 0 and 53. Plus widens the picture to 221, so 50
// percent of 61 is 30. Minus at zoom 0 stays there.
INSTANTIATE_TEST_SUITE_P(
    Keys, PreviewKeys,
    ::testing::Values(KeyCase{"Left", Key::Left, testing_support::kNoModifier, 0, 45, 50, 24},
                      KeyCase{"Right", Key::Right, testing_support::kNoModifier, 0, 52, 50, 28},
                      KeyCase{"PageUpAcross", Key::PageUp, testing_support::kControl, 0, 11, 50, 6},
                      KeyCase{"Home", Key::Home, testing_support::kNoModifier, 0, 0, 50, 0},
                      KeyCase{"End", Key::End, testing_support::kNoModifier, 0, 100, 50, 53},
                      KeyCase{"Plus", Key::Plus, testing_support::kNoModifier, 1, 50, 50, 30},
                      KeyCase{"Minus", Key::Minus, testing_support::kNoModifier, 0, 50, 50, 26}),
    [](const auto& info) { return std::string(info.param.name); });

// The working picture keeps its zoomed size while the stored zoom returns to 0, so the two do not
// match after a reset until something scales the picture again.
TEST_F(Window, ResetPutsZoomAndPanBackWithoutRescaling) {
  showPicture(640, 480);
  zoom()->SetPos(60);
  releaseZoom();
  testing_support::moveThumb(*horizontal(), 70);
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
  testing_support::activate(*dlg);
  // The key goes to the photo list, not to Save, so the save counted next comes from the dialog
  // passing Enter on to its default button.
  testing_support::pressKey(*list(), Key::Return);
  EXPECT_EQ(dlg->saves, 1);
  click(*dlg->GetDlgItem(IDC_SAVE), Point{5, 5});
  EXPECT_EQ(dlg->saves, 2);
  EXPECT_TRUE(dlg->IsWindowVisible());
}

// Disabling the default button has to block the keyboard too: Enter must neither reach OnOK nor
// close the window.
TEST_F(Window, EnterDoesNothingWhileSaveIsDisabled) {
  dlg->GetDlgItem(IDC_SAVE)->EnableWindow(false);
  testing_support::pressKey(*list(), Key::Return);
  EXPECT_EQ(dlg->saves, 0);
  EXPECT_TRUE(dlg->IsWindowVisible());
}

enum class CancelBy { Escape, ExitButton, CloseBox, SystemClose };

class Cancel : public Window, public ::testing::WithParamInterface<CancelBy> {};

TEST_P(Cancel, EndsTheModalRunAtOnce) {
  showPicture(300, 200);  // unsaved work does not hold it back
  // A safety net, not a result.
  const testing_support::Later timeout(5000, [this] { dlg->EndDialog(-1); });
  // Registered before DoModal, which does not return until the dialog ends; the closing input has
  // to come from inside the modal run.
  whenModalShown([this](ui::Dialog*) {
    switch (GetParam()) {
      case CancelBy::Escape:
        testing_support::pressKey(*dlg, Key::Escape);
        break;
      case CancelBy::ExitButton:
        click(*dlg->GetDlgItem(IDC_EXIT), Point{5, 5});
        break;
      case CancelBy::CloseBox:
        testing_support::clickCloseBox(*dlg);
        break;
      case CancelBy::SystemClose:
        // Calls the command handler directly, where the other three ways send input to the window
        // or its button.
        dlg->OnSysCommand(ui::SC_CLOSE, 0);
        break;
    }
  });
  // If none of the input closes the window, the timer ends the run with -1, and this comparison
  // fails instead of the test hanging.
  EXPECT_EQ(dlg->DoModal(), ui::IDCANCEL);
  EXPECT_FALSE(dlg->IsWindowVisible());
  EXPECT_EQ(dlg->saves, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, Cancel,
                         ::testing::Values(CancelBy::Escape, CancelBy::ExitButton,
                                           CancelBy::CloseBox, CancelBy::SystemClose));

// About box.

class AboutCommand : public Window,
                     public ::testing::WithParamInterface<std::pair<unsigned, bool>> {};

// System commands leave the low four bits of the id to the system, so 16 to 31 (0x10 to 0x1F)
// count as the same command once those bits are masked off.
TEST_P(AboutCommand, OpensForIds16To31) {
  // The reader holds a reference to this, so it must have run before the test returns; processing
  // the events below sees to that when no box opens.
  AboutSeen seen;
  // Set up first because the box is modal: the command below would otherwise wait for someone to
  // close it.
  readAndCloseAbout(seen);
  dlg->OnSysCommand(GetParam().first, 0);
  testing_support::processEvents();  // lets the reader run when no box came up
  EXPECT_EQ(seen.shown, GetParam().second);
  if (GetParam().second) {
    EXPECT_EQ(seen.title, "About Quendrel");
    EXPECT_EQ(seen.text, "Quendrel Version " QUENDREL_VERSION);
    EXPECT_TRUE(seen.okIsDefault);
  }
  EXPECT_TRUE(dlg->IsWindowVisible());
}

// 16, 17 and 31 cover both ends of the range and a value inside it; 15 and 32 are the neighbours
// just outside, which must open nothing.
INSTANTIATE_TEST_SUITE_P(Ids, AboutCommand,
                         ::testing::Values(std::pair{16U, true}, std::pair{17U, true},
                                           std::pair{31U, true}, std::pair{15U, false},
                                           std::pair{32U, false}));

}  // namespace
