// The Win32 backend's side of the dialog layer: the window handle of each control and of a
// dialog, and the surfaces device contexts paint on. Only ui/win32/ includes this.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "imaging/toolkit.h"
#include "ui/codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/geometry.h"

// The Windows headers after the layer's: they define the names of ui/codes.h as macros with the
// same values, which would hide the layer's constants. Within the backend the layer's constants
// stand for them.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#undef IDOK
#undef IDCANCEL
#undef IDYES
#undef IDNO
#undef BN_CLICKED
#undef BST_UNCHECKED
#undef BST_CHECKED
#undef SB_LINELEFT
#undef SB_LINERIGHT
#undef SB_PAGELEFT
#undef SB_PAGERIGHT
#undef SB_THUMBPOSITION
#undef SB_THUMBTRACK
#undef SB_LEFT
#undef SB_RIGHT
#undef SB_ENDSCROLL
#undef SB_LINEUP
#undef SB_LINEDOWN
#undef SB_PAGEUP
#undef SB_PAGEDOWN
#undef SB_TOP
#undef SB_BOTTOM
#undef TB_LINEUP
#undef TB_LINEDOWN
#undef TB_PAGEUP
#undef TB_PAGEDOWN
#undef TB_THUMBPOSITION
#undef TB_THUMBTRACK
#undef TB_TOP
#undef TB_BOTTOM
#undef TB_ENDTRACK
#undef NM_RELEASEDCAPTURE
#undef LVN_ITEMCHANGED
#undef LVN_KEYDOWN
#undef VK_PRIOR
#undef VK_NEXT
#undef VK_END
#undef VK_HOME
#undef VK_LEFT
#undef VK_UP
#undef VK_RIGHT
#undef VK_DOWN
#undef VK_DELETE
#undef VK_ADD
#undef VK_SUBTRACT
#undef MK_SHIFT
#undef MK_CONTROL
#undef LVIS_SELECTED
#undef LVIF_STATE
#undef LVCFMT_LEFT
#undef SC_MINIMIZE
#undef SC_CLOSE
#undef SC_RESTORE
#undef MB_OK
#undef MB_YESNO
#undef MB_ICONQUESTION
#undef MB_ICONEXCLAMATION
#undef MB_DEFBUTTON2
// These names are the layer's own methods, not the wide-character functions.
#undef MessageBox
#undef SetWindowText
#undef GetWindowText

#include "support/windows_api.h"

namespace ui {

// The Win32 side of a control: its window and a surface (a DIB section as large as the control)
// that device contexts paint on. What was painted is drawn over the control's own look each
// time the control paints, until the dialog paints again.
class NativeControl {
 public:
  NativeControl(Control& control, HWND window);
  ~NativeControl();
  NativeControl(const NativeControl&) = delete;
  NativeControl& operator=(const NativeControl&) = delete;

  HWND hwnd() const { return hwnd_; }
  Control& control() const { return control_; }

  // A memory device context over the surface, and the part of it painted so far (which grows
  // by what the caller says it painted).
  HDC beginPainting();
  void painted(const RECT& rect);
  void clearPaintSurface();
  // Draws the painted part over the control's window.
  void drawPaintSurface(HDC target);

  // Set while the list view inserts or deletes, whose notifications the layer does not pass on.
  bool quiet = false;
  // The list view's pictures.
  HIMAGELIST images = nullptr;
  // The list view's pictures as shown, by image number, to be made again at another scale: as
  // small as the list shows them, since the picture given may be a whole photo.
  std::vector<ToolkitBitmap> pictures;
  // The list view's texts whole, by item and column: the control shows them shortened to fit.
  std::vector<std::vector<std::wstring>> itemTexts;

 private:
  Control& control_;
  HWND hwnd_;
  HDC surfaceDc_ = nullptr;
  HBITMAP surface_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  SIZE surfaceSize_{0, 0};
  RECT painted_{0, 0, 0, 0};
};

// The Win32 side of a dialog: the window made from the template, and the state of its modal
// run.
class NativeDialog {
 public:
  explicit NativeDialog(Dialog& owner) : owner(owner) {}
  ~NativeDialog();

  Dialog& owner;
  HWND hwnd = nullptr;
  bool running = false;  // inside DoModal
  bool ended = false;    // EndDialog called during the run
  int result = 0;
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  HFONT font = nullptr;        // the dialog font, for measuring captions
  HFONT scaledFont = nullptr;  // the font made for a change of dpi, if any
  int dpi = 96;  // of the monitor the window is on: device pixels per inch (ui/win32/dpi.h)
  HWND creating = nullptr;                    // the window of the control being made
  std::vector<std::function<void()>> posted;  // PostCall's actions, first first

  // Sizes the window and places its controls at dpi, the dialog units raised until the
  // captions fit at font and each picture the dialog asks room for fits at the scale.
  void layOut(const CaptionMetrics& font);
  // WM_DPICHANGED: moves the window to the place Windows suggests and takes the new dpi, with
  // the dialog font, the list's columns and pictures made for it; layOut follows.
  void changeDpi(int newDpi, const RECT& suggested);
};

namespace win32 {

std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& wide);

// The HWND of a dialog or a control.
inline HWND hwnd(const Dialog& dialog) {
  return dialog.native().hwnd;
}
inline HWND hwnd(const Control& control) {
  return control.native().hwnd();
}

// Copies the bitmap into a bottom-up-free DIB description and pixels with rows aligned to four
// bytes, as SetDIBitsToDevice and CreateDIBSection want them. 32-bit pixels keep their fourth
// byte; opaque makes it 255.
struct Dib {
  BITMAPINFOHEADER header{};
  RGBQUAD colours[256]{};
  std::vector<std::uint8_t> pixels;
  BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(&header); }
};
Dib dibOf(const ToolkitBitmap& bitmap);

// picture at 32 bits, scaled to fit a square of side pixels with its shape kept.
ToolkitBitmap fittedPicture(const ToolkitBitmap& picture, int side);
// Adds a fitted picture to a list's images, centred on a square of side pixels; returns the image
// number, or -1.
int addListImage(HIMAGELIST images, const ToolkitBitmap& fitted, int side);

// An icon handle of the picture of this side of icon, made from its pixels (with alpha); null
// when the icon has none of that side. The caller destroys it.
HICON iconHandle(const Icon& icon, int side);

}  // namespace win32
}  // namespace ui
