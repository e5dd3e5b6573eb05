// The Win32 window at the display's scale, measured in device pixels: the frame and the picture
// painted into it, the list's columns, header and pictures, and a change of dpi while the window
// is up. scripts/build-windows runs these at 96, 144 and 192 dpi, each in a Wine prefix set to
// that dpi and named by QUENDREL_EXPECT_DPI.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/painted_win32.h"
#include "ui/device_context.h"
#include "ui/dialog.h"
#include "ui/win32/dpi.h"

namespace {

using testing_support::kUnpainted;
using testing_support::Painted;

constexpr int kFrame = 20;
constexpr int kList = 21;
constexpr int kNumberWidth = 60;
constexpr int kPictureSide = 32;
constexpr int kPreviewSide = 160;

const ui::DialogTemplate& scaleTemplate() {
  using ui::ControlKind;
  static const ui::DialogTemplate dialog{
      .id = 2,
      .caption = "Scale",
      .cx = 220,
      .cy = 150,
      .style = ui::kSystemMenu,
      .controls = {
          {kFrame, ControlKind::EtchedFrame, "", 5, 5, 40, 40, true, ui::kTabStop},
          {kList, ControlKind::ListView, "List1", 5, 80, 140, 55, true, ui::kTabStop | ui::kBorder},
          {ui::IDOK, ControlKind::DefaultPushButton, "OK", 160, 5, 50, 14, true, ui::kTabStop},
      }};
  return dialog;
}

// A colour for each pixel that no other pixel of the picture has.
std::uint32_t colourAt(int x, int y) {
  return static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
}

ToolkitBitmap numberedPicture(int side) {
  ToolkitBitmap picture;
  createBitmap(picture, side, side, 32, false, {});
  for (int y = 0; y < side; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(picture.row(y));
    for (int x = 0; x < side; ++x) {
      row[x] = colourAt(x, y);
    }
  }
  return picture;
}

SIZE clientSize(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return SIZE{client.right, client.bottom};
}

int textWidth(HWND window, const wchar_t* text) {
  HDC dc = GetDC(window);
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return size.cx;
}

int fontHeight(HWND window) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
  return std::abs(font.lfHeight);
}

class ScaleDialog : public ui::Dialog {
 public:
  ScaleDialog() : ui::Dialog(scaleTemplate(), nullptr) {
    requireMinimumSize(kFrame, kPreviewSide, kPreviewSide);
    Create();
    list()->InsertColumn(0, "Filename", ui::LVCFMT_LEFT, 100);
    list()->InsertColumn(1, "Number", ui::LVCFMT_LEFT, kNumberWidth);
    list()->SetImageSize(kPictureSide);
    list()->SetFillColumn(0);
    for (int i = 0; i < 3; ++i) {
      list()->InsertItem(i, "photo.jpg");
      list()->SetItemText(i, 1, std::to_string(2001 + i));
      list()->SetItemImage(i, numberedPicture(kPreviewSide));
    }
  }
  ui::ListView* list() const { return item<ui::ListView>(kList); }
  ui::Control& frame() const { return *GetDlgItem(kFrame); }
  ui::DisplayScale scale() const { return ui::win32::scaleOf(*this); }

  // As Windows tells a window that its monitor's dpi is another.
  void moveToDpi(int dpi) {
    RECT place;
    GetWindowRect(ui::win32::hwnd(*this), &place);
    SendMessageW(ui::win32::hwnd(*this), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&place));
  }
};

int columnOnDevice(const ui::ListView& list, int column) {
  return static_cast<int>(SendMessageW(ui::win32::hwnd(list), LVM_GETCOLUMNWIDTH, column, 0));
}

int pictureSideOnDevice(const ui::ListView& list) {
  int width = 0;
  int height = 0;
  ImageList_GetIconSize(ListView_GetImageList(ui::win32::hwnd(list), LVSIL_SMALL), &width, &height);
  EXPECT_EQ(width, height);
  return width;
}

// The preview painted into the frame: toDevice(160) device pixels across from the corner, each
// phone pixel a square of its own colour at whole factors.
void expectPreviewAtScale(ScaleDialog& dialog) {
  const ui::DisplayScale scale = dialog.scale();
  const int side = scale.toDevice(kPreviewSide);
  const SIZE frame = clientSize(ui::win32::hwnd(dialog.frame()));
  EXPECT_GE(frame.cx, side);
  EXPECT_GE(frame.cy, side);
  {
    ui::DeviceContext dc(dialog.frame());
    dc.IntersectClipRect(0, 0, kPreviewSide, kPreviewSide);
    dc.DrawBitmap(0, 0, numberedPicture(kPreviewSide));
  }
  const Painted painted(dialog.frame());
  EXPECT_EQ(painted.at(0, 0), colourAt(0, 0));
  EXPECT_EQ(painted.at(side - 1, side - 1), colourAt(kPreviewSide - 1, kPreviewSide - 1));
  if (painted.inside(side, side)) {
    EXPECT_EQ(painted.at(side, side), kUnpainted) << "painted beyond the picture";
  }
  if (scale.whole()) {
    const int factor = scale.dpi() / ui::kBaseDpi;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        ASSERT_EQ(painted.at(x, y), colourAt(x / factor, y / factor)) << x << "," << y;
      }
    }
  }
}

// The columns' widths, the header's room for "Number" and the rows' pictures, on the device.
void expectListAtScale(const ScaleDialog& dialog) {
  const ui::DisplayScale scale = dialog.scale();
  const ui::ListView& list = *dialog.list();
  EXPECT_EQ(columnOnDevice(list, 1), scale.toDevice(kNumberWidth));
  // The header draws its text inside a margin on either side, and cuts what does not fit.
  HWND header = ListView_GetHeader(ui::win32::hwnd(list));
  EXPECT_LE(textWidth(header, L"Number") + scale.toDevice(12), columnOnDevice(list, 1))
      << "the header would show \"Nu…\"";
  const int inside = clientSize(ui::win32::hwnd(list)).cx;
  const int columns = columnOnDevice(list, 0) + columnOnDevice(list, 1);
  EXPECT_LE(columns, inside) << "a horizontal scroll bar would come";
  EXPECT_GE(columns, inside - 2 * scale.dpi() / ui::kBaseDpi - 1);
  EXPECT_EQ(pictureSideOnDevice(list), scale.toDevice(kPictureSide));
  EXPECT_EQ(list.GetImageSize(), kPictureSide) << "in the layer's pixels";
}

TEST(DisplayScaleWin32, TheWindowIsAtTheDpiOfTheRun) {
  const char* expected = std::getenv("QUENDREL_EXPECT_DPI");
  if (expected == nullptr) {
    GTEST_SKIP() << "QUENDREL_EXPECT_DPI names the dpi a run is at";
  }
  ScaleDialog dialog;
  EXPECT_EQ(dialog.scale().dpi(), std::atoi(expected));
  EXPECT_EQ(ui::win32::windowDpi(ui::win32::hwnd(dialog)), std::atoi(expected));
}

TEST(DisplayScaleWin32, ThePreviewFillsItsFrameAtTheScale) {
  ScaleDialog dialog;
  const ui::Rect frame = dialog.frame().GetWindowRect();
  EXPECT_GE(frame.width(), kPreviewSide) << "in the layer's pixels";
  EXPECT_LT(frame.width(), kPreviewSide + 20) << "no larger than the picture needs";
  expectPreviewAtScale(dialog);
}

TEST(DisplayScaleWin32, ABlackPreviewFillsItsSideAtTheScale) {
  ScaleDialog dialog;
  {
    ui::DeviceContext dc(dialog.frame());
    dc.SelectStockBlackBrush();
    dc.Rectangle(0, 0, kPreviewSide, kPreviewSide);
  }
  const Painted painted(dialog.frame());
  const int side = dialog.scale().toDevice(kPreviewSide);
  EXPECT_EQ(painted.at(side / 2, side / 2), 0U);
  EXPECT_EQ(painted.at(side - 1, side - 1), 0U);
  if (painted.inside(side, 0)) {
    EXPECT_EQ(painted.at(side, 0), kUnpainted);
  }
}

TEST(DisplayScaleWin32, ListColumnsHeaderAndPicturesFollowTheScale) {
  ScaleDialog dialog;
  expectListAtScale(dialog);
}

// Moved to a monitor at twice the dpi the window is laid out again there, and back again it is
// as it was: the layer's pixels stay, the device's follow.
TEST(DisplayScaleWin32, ADpiChangeLaysTheWindowOutAgain) {
  ScaleDialog dialog;
  HWND window = ui::win32::hwnd(dialog);
  const int dpi = dialog.scale().dpi();
  RECT before;
  GetWindowRect(window, &before);
  const SIZE frameBefore = clientSize(ui::win32::hwnd(dialog.frame()));
  const int fontBefore = fontHeight(ui::win32::hwnd(*dialog.list()));
  const ui::Rect listBefore = dialog.list()->GetWindowRect();

  dialog.moveToDpi(2 * dpi);
  EXPECT_EQ(dialog.scale().dpi(), 2 * dpi);
  EXPECT_NEAR(fontHeight(ui::win32::hwnd(*dialog.list())), 2 * fontBefore, 1);
  const ui::Rect listAfter = dialog.list()->GetWindowRect();
  EXPECT_NEAR(listAfter.x, listBefore.x, 2) << "the layout keeps its proportions";
  EXPECT_NEAR(listAfter.w, listBefore.w, 4);
  RECT doubled;
  GetWindowRect(window, &doubled);
  EXPECT_EQ(doubled.left, before.left) << "at the place Windows suggests";
  EXPECT_GT(doubled.right - doubled.left, 3 * (before.right - before.left) / 2);
  expectListAtScale(dialog);
  expectPreviewAtScale(dialog);

  dialog.moveToDpi(dpi);
  RECT after;
  GetWindowRect(window, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  const SIZE frameAfter = clientSize(ui::win32::hwnd(dialog.frame()));
  EXPECT_EQ(frameAfter.cx, frameBefore.cx);
  EXPECT_EQ(frameAfter.cy, frameBefore.cy);
  EXPECT_EQ(fontHeight(ui::win32::hwnd(*dialog.list())), fontBefore);
  expectListAtScale(dialog);
  expectPreviewAtScale(dialog);
}

}  // namespace
