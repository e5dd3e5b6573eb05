// The Win32 backend's header after <windows.h> (the order that used to turn the layer's names
// into Windows' macros), and the layer's states as Windows' own controls read them.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>

#include "ui/win32/native.h"

namespace {

constexpr int kBox = 10;
constexpr int kList = 11;

const ui::DialogTemplate& codesTemplate() {
  using ui::ControlKind;
  static const ui::DialogTemplate dialog{
      .id = 1,
      .caption = "Codes",
      .cx = 160,
      .cy = 100,
      .controls = {
          {kBox, ControlKind::CheckBox, "&Check", 5, 5, 60, 10, true, ui::kTabStop},
          {kList, ControlKind::ListView, "List1", 5, 20, 150, 70, true, ui::kTabStop},
      }};
  return dialog;
}

class CodesDialog : public ui::Dialog {
 public:
  CodesDialog() : ui::Dialog(codesTemplate(), nullptr) { Create(); }
};

namespace windows = ui::win32::windows_value;

struct CheckCase {
  const char* name;
  int layerState;
  WPARAM windowsState;
};

void PrintTo(const CheckCase& c, std::ostream* out) {
  *out << c.name;
}

class Win32CheckBox : public testing::TestWithParam<CheckCase> {};

// Both ways: what the layer sets Windows reads, and what Windows' control holds the layer reads.
TEST_P(Win32CheckBox, StateIsTheOneWindowsHolds) {
  const CheckCase& c = GetParam();
  CodesDialog dialog;
  auto* box = dialog.item<ui::CheckBox>(kBox);
  ASSERT_NE(box, nullptr);
  HWND window = ui::win32::hwnd(*box);

  box->SetCheck(c.layerState);
  EXPECT_EQ(SendMessageW(window, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.windowsState));

  const WPARAM other =
      c.windowsState == windows::BST_CHECKED_ ? windows::BST_UNCHECKED_ : windows::BST_CHECKED_;
  SendMessageW(window, BM_SETCHECK, other, 0);
  SendMessageW(window, BM_SETCHECK, c.windowsState, 0);
  EXPECT_EQ(box->GetCheck(), c.layerState);
}

INSTANTIATE_TEST_SUITE_P(States, Win32CheckBox,
                         testing::Values(CheckCase{"Checked", ui::BST_CHECKED,
                                                   static_cast<WPARAM>(windows::BST_CHECKED_)},
                                         CheckCase{"Unchecked", ui::BST_UNCHECKED,
                                                   static_cast<WPARAM>(windows::BST_UNCHECKED_)}),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Win32List, SelectionIsTheOneWindowsHolds) {
  CodesDialog dialog;
  auto* list = dialog.item<ui::ListView>(kList);
  ASSERT_NE(list, nullptr);
  HWND window = ui::win32::hwnd(*list);
  list->InsertColumn(0, "Name", ui::LVCFMT_LEFT, 100);
  ASSERT_EQ(list->InsertItem(0, "first"), 0);
  ASSERT_EQ(list->InsertItem(1, "second"), 1);

  ASSERT_TRUE(list->SetItemSelected(1, true));
  const auto selectedBit = static_cast<UINT>(windows::LVIS_SELECTED_);
  EXPECT_EQ(SendMessageW(window, LVM_GETITEMSTATE, 0, selectedBit), 0);
  EXPECT_EQ(SendMessageW(window, LVM_GETITEMSTATE, 1, selectedBit),
            static_cast<LRESULT>(selectedBit));

  LVITEMW item{};
  item.stateMask = selectedBit;
  item.state = selectedBit;
  SendMessageW(window, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_TRUE(list->GetItemSelected(0));
}

}  // namespace

namespace {

// The pointer over a control while the dialog is busy: the control asks its dialog, which
// answers with the busy shape; after, the control's own (the arrow) again.
TEST(Win32BusyCursor, ControlsAskTheDialogForTheBusyShape) {
  CodesDialog dialog;
  dialog.ShowWindow(true);
  HWND box = ui::win32::hwnd(*dialog.GetDlgItem(kBox));
  const auto pointerOverBox = [box] {
    SetCursor(nullptr);
    SendMessageW(box, WM_SETCURSOR, reinterpret_cast<WPARAM>(box),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  };
  dialog.ShowBusyCursor(true);
  EXPECT_EQ(pointerOverBox(), ui::win32::systemCursor(IDC_APPSTARTING));
  dialog.ShowBusyCursor(false);
  EXPECT_EQ(pointerOverBox(), ui::win32::systemCursor(IDC_ARROW));
}

}  // namespace
