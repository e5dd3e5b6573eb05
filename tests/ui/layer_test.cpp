// The dialog layer through its own interface only, so that the same tests run on either backend:
// Qt offscreen on Linux, Win32 under Wine for Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/common/user_input.h"
#include "ui/codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace {

// The ids tie the template to the tests: controls are fetched with item<T>(id) or GetDlgItem(id),
// and the message map picks the list by kList. They must stay distinct, also from ui::IDOK, or a
// lookup could reach the wrong control.
constexpr int kButton = 10;
constexpr int kBar = 11;
constexpr int kSlider = 12;
constexpr int kList = 13;
constexpr int kBox = 14;
constexpr int kText = 15;
constexpr int kFrame = 16;

// Built on the first call and then shared. The tests use it twice over, to make the dialog and as
// the expected values when they read the controls back.
const ui::DialogTemplate& layerTemplate() {
  using ui::ControlKind;
  // An entry gives id, kind, caption, x, y, width, height, visible and style, with places and
  // sizes in dialog units. The order of the entries matters: one test compares them by index, and
  // the focus cases depend on which tab stop follows which. A tab stop added after kButton and
  // before kSlider would change what those cases must expect.
  static const ui::DialogTemplate dialog{
      .id = 1,
      .caption = "Layer",
      .cx = 220,
      .cy = 180,
      .style = ui::kSystemMenu,
      .controls = {
          {ui::IDOK, ControlKind::DefaultPushButton, "OK", 160, 5, 50, 14, true, ui::kTabStop},
          {kButton, ControlKind::PushButton, "A rather long caption", 160, 22, 20, 14, true,
           ui::kTabStop},
          {kBar, ControlKind::HorizontalScrollBar, "", 5, 160, 120, 11, true, 0},
          {kSlider, ControlKind::Trackbar, "Slider1", 5, 140, 120, 12, true, ui::kTabStop},
          {kList, ControlKind::ListView, "List1", 5, 80, 140, 55, true,
           ui::kTabStop | ui::kBorder | ui::kMultipleSelection},
          {kBox, ControlKind::CheckBox, "&Check", 160, 40, 50, 10, true, ui::kTabStop},
          {kText, ControlKind::StaticText, "Hidden text", 160, 60, 50, 8, false, 0},
          {kFrame, ControlKind::EtchedFrame, "", 5, 5, 40, 40, true, ui::kTabStop},
      }};
  return dialog;
}

// Records the list's notifications and nothing else.
class LayerDialog : public ui::Dialog {
 public:
  // The frame's minimum is stated before Create(), so it is known when the window is made. The
  // template gives the frame 40 by 40 units, so 160 pixels each way means about 4 pixels to a
  // unit.
  LayerDialog() : ui::Dialog(layerTemplate(), nullptr) {
    requireMinimumSize(kFrame, 160, 160);
    Create();
  }

  std::vector<std::pair<int, unsigned>> changes;  // item, new selection state

  // The expectation sits in the handler itself, so a report of anything but a state change fails
  // whichever test caused it.
  void OnListChanged(const ui::Notify& notify, long* result) {
    EXPECT_EQ(notify.changed, ui::LVIF_STATE);
    changes.emplace_back(notify.item, notify.newState);
    *result = 0;
  }

  ui::ListView* list() const { return item<ui::ListView>(kList); }

 protected:
  // The array is static because the returned span only views it; a plain local would be gone when
  // the caller reads the entries.
  std::span<const ui::MessageEntry> GetMessageMap() const override {
    static const ui::MessageEntry map[] = {
        ui::onNotify(ui::LVN_ITEMCHANGED, kList, &LayerDialog::OnListChanged),
    };
    return map;
  }
};

TEST(LayerDialog, ControlsFollowTheTemplate) {
  LayerDialog dialog;
  // An assertion, because the loop below uses one index for both lists and would run past the
  // shorter one.
  ASSERT_EQ(dialog.controls().size(), layerTemplate().controls.size());
  for (std::size_t i = 0; i < dialog.controls().size(); ++i) {
    const ui::ControlTemplate& source = layerTemplate().controls[i];
    const ui::Control& control = *dialog.controls()[i];
    EXPECT_EQ(control.GetDlgCtrlID(), source.id) << "template order at " << i;
    // The template's own flag is the expected answer although this test never calls ShowWindow.
    // kText is the one entry that starts hidden.
    EXPECT_EQ(control.IsWindowVisible(), source.visible) << source.id;
    EXPECT_TRUE(control.IsWindowEnabled()) << source.id;
    // Captions come back as written, with the ampersand of "&Check" still in them.
    EXPECT_EQ(control.GetWindowText(), source.caption) << source.id;
  }
  EXPECT_EQ(dialog.GetWindowText(), "Layer");
  EXPECT_TRUE(dialog.item<ui::PushButton>(ui::IDOK)->IsDefault());
  EXPECT_FALSE(dialog.item<ui::PushButton>(kButton)->IsDefault());
}

// The units are raised until the frame holds its picture and the long caption fits its narrow
// button; controls that touch in dialog units touch in pixels.
TEST(LayerDialog, UnitsGiveTheFrameItsPictureAndCaptionsTheirRoom) {
  LayerDialog dialog;
  const ui::Rect frame = dialog.GetDlgItem(kFrame)->GetWindowRect();
  EXPECT_GE(frame.width(), 160);
  EXPECT_GE(frame.height(), 160);
  const ui::Rect narrow = dialog.GetDlgItem(kButton)->GetWindowRect();
  const ui::Rect ok = dialog.GetDlgItem(ui::IDOK)->GetWindowRect();
  EXPECT_GT(narrow.width(), 0);
  // The width is the distance between two converted edges, x = 160 and x + width = 180. Converting
  // 20 units alone could round differently by a pixel and would not prove that edges meet.
  EXPECT_EQ(narrow.width(), dialog.units().toPixelsX(160 + 20) - dialog.units().toPixelsX(160));
  EXPECT_EQ(ok.left(), narrow.left());
  // The OK button spans units 5 to 19 and the narrow one starts at 22. bottom() is the last pixel
  // row inside the button, so one more gives the edge at unit 19; the gap of 3 units is then again
  // a difference of two converted edges.
  EXPECT_EQ(narrow.top(),
            ok.bottom() + 1 + dialog.units().toPixelsY(22) - dialog.units().toPixelsY(19));
}

TEST(LayerDialog, ShowAndHideChangeWhatIsShown) {
  LayerDialog dialog;
  ui::Control* text = dialog.GetDlgItem(kText);
  // kText starts hidden, so this call makes a real change before the next one undoes it.
  text->ShowWindow(true);
  EXPECT_TRUE(text->IsWindowVisible());
  text->ShowWindow(false);
  EXPECT_FALSE(text->IsWindowVisible());
  dialog.GetDlgItem(kButton)->EnableWindow(false);
  EXPECT_FALSE(dialog.GetDlgItem(kButton)->IsWindowEnabled());
  // The label is hidden again by now: a text set on a hidden control must be kept too.
  dialog.SetDlgItemText(kText, "zoom 40");
  EXPECT_EQ(dialog.GetDlgItemText(kText), "zoom 40");
  dialog.SetDlgItemText(kButton, "Other");
  EXPECT_EQ(dialog.GetDlgItemText(kButton), "Other");
}

// Disabling a control passes its keyboard focus on in Tab order, as the dialog's Tab key would,
// instead of leaving the keyboard with no control at all.
struct FocusCase {
  // Serves as the last part of the test's name as well, so it may hold only letters and digits.
  const char* name;
  int focused;  // before
  int disabled;
  int expected;  // afterwards
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of FocusCase. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const FocusCase& c, std::ostream* os) {
  *os << c.name;
}

class LayerFocus : public ::testing::TestWithParam<FocusCase> {};

TEST_P(LayerFocus, DisablingTheFocusedControlPassesItOn) {
  const FocusCase& c = GetParam();
  LayerDialog dialog;
  dialog.ShowWindow(true);
  dialog.GotoDlgCtrl(*dialog.GetDlgItem(c.focused));
  // If the starting focus was not reached, the comparison at the end would say nothing about
  // passing it on, so the case stops here.
  ASSERT_EQ(dialog.GetFocus(), dialog.GetDlgItem(c.focused));
  dialog.GetDlgItem(c.disabled)->EnableWindow(false);
  EXPECT_EQ(dialog.GetFocus(), dialog.GetDlgItem(c.expected));
}

// After kButton the template lists kBar, which is no tab stop, so the focus goes on to kSlider.
// kFrame is the last tab stop, so the search wraps round to ui::IDOK. In the third case the
// disabled control does not hold the focus, and nothing moves.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerFocus,
    ::testing::Values(FocusCase{"ToTheNextTabStop", kButton, kButton, kSlider},
                      FocusCase{"PastTheLastToTheFirst", kFrame, kFrame, ui::IDOK},
                      FocusCase{"AnotherControlLeavesIt", kButton, kSlider, kButton}),
    [](const auto& info) { return std::string(info.param.name); });

// Actions posted before a modal run happen inside it, in order, with the window up, and may end
// it.
TEST(LayerDialog, PostedCallsRunInsideTheModalRunInOrder) {
  LayerDialog dialog;
  std::vector<std::pair<int, bool>> seen;  // which action, and whether the window was shown
  // The calls capture the locals by reference, which holds because DoModal() runs them before this
  // test returns.
  dialog.PostCall([&] { seen.emplace_back(1, dialog.IsWindowVisible()); });
  dialog.PostCall([&] {
    seen.emplace_back(2, dialog.IsWindowVisible());
    dialog.EndDialog(7);
  });
  EXPECT_TRUE(seen.empty()) << "nothing runs before the event loop does";
  // The value given to EndDialog comes back from DoModal. The second call is the only thing that
  // ends the run, so if it were lost the test would hang here.
  EXPECT_EQ(dialog.DoModal(), 7);
  EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}}));
  EXPECT_FALSE(dialog.IsWindowVisible());
}

// A worker thread hands its result to the window: the action runs in the window's own thread,
// from its event loop, after the worker posted it.
TEST(LayerDialog, CallsPostedFromAnotherThreadRunInTheWindowsThread) {
  LayerDialog dialog;
  const std::thread::id windowThread = std::this_thread::get_id();
  std::vector<std::thread::id> ranIn;
  std::thread worker;
  // Starting the worker from a posted call means that its own posts arrive while the event loop is
  // already running.
  dialog.PostCall([&] {
    worker = std::thread([&] {
      for (int i = 0; i < 2; ++i) {
        dialog.PostCall([&] {
          ranIn.push_back(std::this_thread::get_id());
          // Only the second action ends the run, so both must have been carried out. The vector
          // needs no lock as long as both run in the window's thread, which is what the last
          // expectation checks.
          if (ranIn.size() == 2) {
            dialog.EndDialog(3);
          }
        });
      }
    });
  });
  EXPECT_EQ(dialog.DoModal(), 3);
  // The worker may still be leaving its loop when DoModal returns. Destroying a std::thread that
  // has not been joined ends the program.
  worker.join();
  EXPECT_EQ(ranIn, (std::vector<std::thread::id>{windowThread, windowThread}));
}

TEST(LayerDialog, ScrollBarPositionsRunToTheLimitOfThePage) {
  LayerDialog dialog;
  auto* bar = dialog.item<ui::ScrollBar>(kBar);
  // The limit is the maximum less the page plus one: 103 - 4 + 1 = 100. Positions beyond either
  // end are pulled in, so 150 becomes 100 and -3 becomes 0.
  bar->SetScrollInfo({.nMin = 0, .nMax = 103, .nPage = 4, .nPos = 50});
  EXPECT_EQ(bar->GetScrollLimit(), 100);
  EXPECT_EQ(bar->SetScrollPos(150), 50) << "returns the previous position";
  EXPECT_EQ(bar->GetScrollPos(), 100);
  bar->SetScrollPos(-3);
  EXPECT_EQ(bar->GetScrollPos(), 0);
}

TEST(LayerDialog, TrackbarKeepsItsRangeAndPosition) {
  LayerDialog dialog;
  auto* slider = dialog.item<ui::Trackbar>(kSlider);
  slider->SetRange(0, 100);
  slider->SetPos(40);
  EXPECT_EQ(slider->GetRangeMin(), 0);
  EXPECT_EQ(slider->GetRangeMax(), 100);
  EXPECT_EQ(slider->GetPos(), 40);
  // No line size was set, so 1 is what a trackbar starts with.
  EXPECT_EQ(slider->GetLineSize(), 1);
  EXPECT_FALSE(slider->HasCapture());
}

TEST(LayerDialog, CheckBoxKeepsItsState) {
  LayerDialog dialog;
  auto* box = dialog.item<ui::CheckBox>(kBox);
  EXPECT_EQ(box->GetCheck(), ui::BST_UNCHECKED);
  box->SetCheck(ui::BST_CHECKED);
  EXPECT_EQ(box->GetCheck(), ui::BST_CHECKED);
}

// Gives each test a fresh dialog whose list has two columns and the rows a, b, c, d at indices 0
// to 3, with nothing selected by the fixture.
class LayerList : public ::testing::Test {
 protected:
  void SetUp() override {
    list = dialog.list();
    list->InsertColumn(0, "Name", ui::LVCFMT_LEFT, 100);
    list->InsertColumn(1, "Number", ui::LVCFMT_LEFT, 60);
    for (const char* text : {"a", "b", "c", "d"}) {
      // Inserting at the current count appends, which keeps the rows in the order of the texts.
      list->InsertItem(list->GetItemCount(), text);
    }
  }
  LayerDialog dialog;
  // Points into dialog, which owns the control; it is set in SetUp, once the dialog exists.
  ui::ListView* list = nullptr;
};

TEST_F(LayerList, InsertingAndDeletingSaysNothing) {
  EXPECT_EQ(list->GetItemCount(), 4);
  EXPECT_EQ(list->InsertItem(99, "e"), 4) << "past the end means at the end";
  EXPECT_EQ(list->GetItemText(4, 0), "e");
  EXPECT_TRUE(list->DeleteItem(0));
  // With "e" added and "a" deleted, b, c, d, e remain at 0 to 3, so row 7 does not exist and the
  // refusal must leave the list as it is.
  EXPECT_FALSE(list->DeleteItem(7));
  EXPECT_EQ(list->GetItemText(0, 0), "b");
  EXPECT_TRUE(list->SetItemText(0, 1, "2001"));
  EXPECT_EQ(list->GetItemText(0, 1), "2001");
  EXPECT_FALSE(list->SetItemText(0, 2, "x")) << "no third column";
  EXPECT_TRUE(list->DeleteAllItems());
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_TRUE(dialog.changes.empty());
}

TEST_F(LayerList, ColumnsCanBeReplaced) {
  EXPECT_EQ(list->GetColumnCount(), 2);
  EXPECT_EQ(list->GetColumnHeading(1), "Number");
  EXPECT_EQ(list->GetColumnWidth(1), 60);
  // The higher column goes first, so that index 0 still means "Name" in the next call. With both
  // gone, a further deletion has nothing to remove and answers false.
  EXPECT_TRUE(list->DeleteColumn(1));
  EXPECT_TRUE(list->DeleteColumn(0));
  EXPECT_FALSE(list->DeleteColumn(0));
  EXPECT_EQ(list->InsertColumn(0, "Other", ui::LVCFMT_LEFT, 77), 0);
  EXPECT_EQ(list->GetColumnHeading(0), "Other");
  EXPECT_EQ(list->GetColumnWidth(0), 77);
}

// Each change of an item's selection is one notification with the item and its new state.
TEST_F(LayerList, SelectionChangesAreReportedPerItem) {
  EXPECT_TRUE(list->SetItemSelected(2, true));
  EXPECT_TRUE(list->SetItemSelected(0, true));
  EXPECT_EQ(list->GetSelectedCount(), 2);
  EXPECT_TRUE(list->SetItemSelected(2, false));
  // A state of 0 means the item is no longer selected. Selecting item 0 sends no report for item
  // 2, because the template gives the list kMultipleSelection and the earlier selection stays.
  EXPECT_EQ(dialog.changes, (std::vector<std::pair<int, unsigned>>{
                                {2, ui::LVIS_SELECTED}, {0, ui::LVIS_SELECTED}, {2, 0}}));
  EXPECT_TRUE(list->GetItemSelected(0));
  EXPECT_FALSE(list->GetItemSelected(2));
  EXPECT_FALSE(list->SetItemSelected(9, true));
}

TEST_F(LayerList, RowsShowPicturesOfAnyDepth) {
  list->SetImageSize(32);
  EXPECT_EQ(list->GetImageSize(), 32);
  ToolkitBitmap picture;
  // One picture is larger than the 32 pixel image size and the other smaller, with 32 and 8 bits
  // per pixel. Only acceptance is checked here, not what is drawn.
  createBitmap(picture, 160, 80, 32, false, {});
  EXPECT_TRUE(list->SetItemImage(0, picture));
  ToolkitBitmap grey;
  createBitmap(grey, 10, 10, 8, false, {});
  EXPECT_TRUE(list->SetItemImage(1, grey));
  EXPECT_FALSE(list->SetItemImage(9, picture));
}

// The fill column takes what the other columns leave of the list's inside, also while a vertical
// scroll bar shows, so that no column is cut off and no horizontal bar is needed.
TEST_F(LayerList, TheFillColumnFitsTheInsideAsTheScrollBarComesAndGoes) {
  dialog.ShowWindow(true);
  list->SetFillColumn(0);
  // Pending events are handled before a width is read, here and after each change of the rows, so
  // that layout work waiting in the queue is done.
  testing_support::processEvents();
  const int wide = list->GetClientWidth();
  // The inside is nearly as wide as the whole list, which shows that no vertical scroll bar takes
  // room yet. This makes the width a fair measure for the later comparisons.
  EXPECT_GT(wide, list->GetWindowRect().width() - 10);
  EXPECT_EQ(list->GetColumnWidth(0) + list->GetColumnWidth(1), wide);
  EXPECT_EQ(list->GetColumnWidth(1), 60) << "the other column keeps its width";

  const std::string path = "/a/folder/with/a/rather/long/name/and/more/of/it/photo.jpg";
  for (int i = 0; i < 40; ++i) {
    list->InsertItem(list->GetItemCount(), path);
  }
  testing_support::processEvents();
  const int narrow = list->GetClientWidth();
  EXPECT_LT(narrow, wide) << "a vertical scroll bar shows";
  EXPECT_EQ(list->GetColumnWidth(0) + list->GetColumnWidth(1), narrow);
  // The fixture's four rows come first, so index 40 is one of the 40 added here.
  EXPECT_EQ(list->GetItemText(40, 0), path) << "a text shown shortened is kept whole";

  list->DeleteAllItems();
  testing_support::processEvents();
  EXPECT_EQ(list->GetClientWidth(), wide);
  EXPECT_EQ(list->GetColumnWidth(0) + list->GetColumnWidth(1), wide);
}

TEST_F(LayerList, EnsureVisibleScrollsToTheItem) {
  dialog.ShowWindow(true);
  for (int i = 0; i < 40; ++i) {
    list->InsertItem(list->GetItemCount(), "more");
  }
  testing_support::processEvents();
  EXPECT_EQ(list->GetTopIndex(), 0);
  // 4 rows from the fixture and 40 more make 44, so 43 is the last valid index and 44, tried at
  // the end, is refused.
  EXPECT_TRUE(list->EnsureVisible(43));
  testing_support::processEvents();
  EXPECT_GT(list->GetTopIndex(), 0) << "scrolled down to the last item";
  EXPECT_TRUE(list->EnsureVisible(0));
  testing_support::processEvents();
  EXPECT_EQ(list->GetTopIndex(), 0);
  EXPECT_FALSE(list->EnsureVisible(44));
}

TEST(LayerDialog, SystemMenuKeepsItsItems) {
  LayerDialog dialog;
  ui::SystemMenu* menu = dialog.GetSystemMenu();
  ASSERT_NE(menu, nullptr);
  menu->AppendSeparator();
  menu->AppendItem(0x10, "&About...");
  // The menu holds just what was appended, so the count is 2. An assertion, since both entries are
  // read by index next.
  ASSERT_EQ(menu->items().size(), 2U);
  EXPECT_TRUE(menu->items()[0].separator());
  EXPECT_EQ(menu->items()[1].id, 0x10U);
  EXPECT_EQ(menu->items()[1].text, "&About...");
}

}  // namespace
