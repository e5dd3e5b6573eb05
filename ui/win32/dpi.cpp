// The Win32 backend at the display's scale: the dialog's dpi, its layout at that dpi, and a
// change of dpi while the window is up.
#include "ui/win32/dpi.h"

#include <utility>
#include <vector>

namespace ui::win32 {
namespace {

// A function of user32.dll that older systems lack, or null.
template <class F>
F user32Function(const char* name) {
  HMODULE user = GetModuleHandleW(L"user32.dll");
  return user != nullptr ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user, name)))
                         : nullptr;
}

}  // namespace

// The window's outer size for a client area of this size, with the frame Windows draws at dpi.
SIZE outerSize(HWND window, int clientWidth, int clientHeight, int dpi) {
  RECT outer{0, 0, clientWidth, clientHeight};
  const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  if (auto adjust = user32Function<AdjustForDpi>("AdjustWindowRectExForDpi")) {
    adjust(&outer, style, FALSE, exStyle, static_cast<UINT>(dpi));
  } else {
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  }
  return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}

void useDisplayScale() {
  using SetAwareness = BOOL(WINAPI*)(HANDLE);
  if (auto set = user32Function<SetAwareness>("SetProcessDpiAwarenessContext")) {
    set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));  // per monitor, version 2
  }
}

void layOutOnDpiChangesOurselves(HWND dialog) {
  // DDC_DISABLE_ALL, and DCDC_DISABLE_FONTUPDATE | DCDC_DISABLE_RELAYOUT: Windows 10 would
  // otherwise scale the dialog's font and stretch the controls' places on a change of dpi,
  // before and besides the layer's own layout.
  using DialogBehaviour = BOOL(WINAPI*)(HWND, int, int);
  using ControlBehaviour = BOOL(WINAPI*)(HWND, int, int);
  if (auto set = user32Function<DialogBehaviour>("SetDialogDpiChangeBehavior")) {
    set(dialog, 1, 1);
  }
  if (auto set = user32Function<ControlBehaviour>("SetDialogControlDpiChangeBehavior")) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      set(child, 3, 3);
    }
  }
}

int windowDpi(HWND window) {
  using GetDpi = UINT(WINAPI*)(HWND);
  if (auto get = user32Function<GetDpi>("GetDpiForWindow")) {
    if (const UINT dpi = get(window); dpi > 0) {
      return static_cast<int>(dpi);
    }
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kBaseDpi;
}

DisplayScale scaleOf(const Dialog& dialog) {
  return DisplayScale(dialog.native().dpi);
}

DisplayScale scaleOf(const Control& control) {
  return scaleOf(control.owner());
}

Rect toLayer(const RECT& device, DisplayScale scale) {
  const int left = scale.toLayer(device.left);
  const int top = scale.toLayer(device.top);
  return Rect{left, top, scale.toLayer(device.right) - left, scale.toLayer(device.bottom) - top};
}

HFONT dialogFontAt(HFONT font, int fromDpi, int toDpi) {
  LOGFONTW description{};
  GetObjectW(font, sizeof description, &description);
  description.lfHeight = MulDiv(description.lfHeight, toDpi, fromDpi);
  description.lfWidth = MulDiv(description.lfWidth, toDpi, fromDpi);
  return CreateFontIndirectW(&description);
}

void rebuildListImages(ListView& list) {
  NativeControl& native = list.native();
  if (native.images == nullptr) {
    return;
  }
  const int side = scaleOf(list).toDevice(list.GetImageSize());
  HIMAGELIST images = ImageList_Create(side, side, ILC_COLOR32, 8, 8);
  for (const ToolkitBitmap& picture : native.pictures) {
    addListImage(images, fittedPicture(picture, side), side);
  }
  ListView_SetImageList(native.hwnd(), images, LVSIL_SMALL);
  ImageList_Destroy(native.images);
  native.images = images;
}

}  // namespace ui::win32

namespace ui {

void NativeDialog::layOut(const CaptionMetrics& font) {
  const DisplayScale scale(dpi);
  // The layer asks for room in its own pixels; the font is measured in the device's.
  std::vector<MinimumPixelSize> minimum = owner.minimumSizes_;
  for (MinimumPixelSize& size : minimum) {
    size.width = scale.toDevice(size.width);
    size.height = scale.toDevice(size.height);
  }
  const DialogTemplate& dialog = owner.template_;
  const DialogUnits device = dialogUnitsFor(dialog, font, minimum);
  owner.units_ = DialogUnits(device.pixelsPerUnitX() / scale.factor(),
                             device.pixelsPerUnitY() / scale.factor());

  const SIZE outer =
      win32::outerSize(hwnd, device.toPixelsX(dialog.cx), device.toPixelsY(dialog.cy), dpi);
  SetWindowPos(hwnd, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The controls were made in template order.
  for (std::size_t i = 0; i < owner.controls_.size() && i < dialog.controls.size(); ++i) {
    const ControlTemplate& control = dialog.controls[i];
    const Rect place = device.toPixels(control.x, control.y, control.cx, control.cy);
    MoveWindow(win32::hwnd(*owner.controls_[i]), place.x, place.y, place.w, place.h, FALSE);
    if (auto* list = dynamic_cast<ListView*>(owner.controls_[i].get())) {
      list->FitFillColumn();
    }
  }
}

void NativeDialog::changeDpi(int newDpi, const RECT& suggested) {
  SetWindowPos(hwnd, nullptr, suggested.left, suggested.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (newDpi == dpi || newDpi <= 0) {
    return;
  }
  HFONT scaled = win32::dialogFontAt(font, dpi, newDpi);
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(scaled), FALSE);
  for (const auto& control : owner.controls_) {
    SendMessageW(win32::hwnd(*control), WM_SETFONT, reinterpret_cast<WPARAM>(scaled), FALSE);
  }
  if (scaledFont != nullptr) {
    DeleteObject(scaledFont);
  }
  scaledFont = scaled;
  font = scaled;
  // The columns keep their widths in the layer's pixels, and the pictures their size.
  std::vector<std::pair<ListView*, std::vector<int>>> lists;
  for (const auto& control : owner.controls_) {
    if (auto* list = dynamic_cast<ListView*>(control.get())) {
      std::vector<int> widths;
      for (int column = 0; column < list->GetColumnCount(); ++column) {
        widths.push_back(list->GetColumnWidth(column));
      }
      lists.emplace_back(list, std::move(widths));
    }
  }
  dpi = newDpi;
  for (auto& [list, widths] : lists) {
    for (std::size_t column = 0; column < widths.size(); ++column) {
      list->SetColumnWidth(static_cast<int>(column), widths[column]);
    }
    win32::rebuildListImages(*list);
  }
}

}  // namespace ui
