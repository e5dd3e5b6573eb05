// The window at the display's scale on the Win32 backend, measured in device pixels: the preview
// fills its frame, the "Number" header shows whole and the rows' pictures grow with the layout.
// scripts/build-windows runs these again at 144 and 192 dpi.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "tests/app/window_fixture.h"
#include "tests/common/painted_win32.h"
#include "ui/win32/dpi.h"

namespace window_tests {
namespace {

using WindowAtScale = Window;

// The preview's pixel as the device shows it: 0xRRGGBB.
std::uint32_t previewColour(const ToolkitBitmap& preview, int x, int y) {
  std::uint32_t value = 0;
  std::memcpy(&value, preview.row(y) + 4 * x, 4);
  return value & 0xFFFFFFU;
}

TEST_F(WindowAtScale, ThePreviewFillsItsFrameWithSharpPixels) {
  dlg->item<ui::CheckBox>(IDC_AS_ON_PHONE)->SetCheck(ui::BST_UNCHECKED);
  showPicture(640, 480);
  const ui::DisplayScale scale = ui::win32::scaleOf(*dlg);
  const int side = scale.toDevice(kPhotoSide);
  const ToolkitBitmap& preview = dlg->editor().preview();
  const testing_support::Painted painted(*dlg->GetDlgItem(IDC_PREVIEW));
  ASSERT_GE(painted.width(), side);
  ASSERT_GE(painted.height(), side);
  EXPECT_EQ(painted.at(0, 0), previewColour(preview, 0, 0));
  EXPECT_EQ(painted.at(side - 1, side - 1), previewColour(preview, 159, 159));
  if (painted.inside(side, side)) {
    EXPECT_EQ(painted.at(side, side), testing_support::kUnpainted);
  }
  if (scale.whole()) {
    const int factor = scale.dpi() / ui::kBaseDpi;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        ASSERT_EQ(painted.at(x, y), previewColour(preview, x / factor, y / factor))
            << x << "," << y;
      }
    }
  }
}

TEST_F(WindowAtScale, TheListShowsItsHeaderWholeAndPicturesAtTheScale) {
  const ui::DisplayScale scale = ui::win32::scaleOf(*dlg);
  HWND view = ui::win32::hwnd(*list());
  const auto number = static_cast<int>(SendMessageW(view, LVM_GETCOLUMNWIDTH, 1, 0));
  EXPECT_EQ(number, scale.toDevice(kNumberColumnWidth));
  // The header keeps a margin either side of its text and cuts what does not fit between.
  HWND header = ListView_GetHeader(view);
  HDC dc = GetDC(header);
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0)));
  SIZE text{};
  GetTextExtentPoint32W(dc, L"Number", 6, &text);
  SelectObject(dc, previous);
  ReleaseDC(header, dc);
  EXPECT_LE(text.cx + scale.toDevice(12), number) << "the header would show \"Nu…\"";

  int width = 0;
  int height = 0;
  ImageList_GetIconSize(ListView_GetImageList(view, LVSIL_SMALL), &width, &height);
  EXPECT_EQ(width, scale.toDevice(kListImageSide));
  EXPECT_EQ(height, scale.toDevice(kListImageSide));
}

}  // namespace
}  // namespace window_tests
