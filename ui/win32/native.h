// The Win32 backend's side of the dialog layer: the window handle of each control and of a
// dialog, and the surfaces device contexts paint on. Only ui/win32/ and the tests of the Win32
// backend include this.
#pragma once

// The Windows headers first, whatever the including file has seen before: they define the names
// of ui/codes.h as macros, which would turn the layer's declarations into nonsense. Each macro's
// value is kept, the macro removed, and the layer's constant checked against the value, so a
// handler comparing what Windows sends with the layer's constant compares like with like.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "support/windows_api.h"

// Every name ui/codes.h shares with the Windows headers.
#define QUENDREL_LAYER_CODES(X) \
  X(IDOK)                       \
  X(IDCANCEL)                   \
  X(IDYES)                      \
  X(IDNO)                       \
  X(BN_CLICKED)                 \
  X(BST_UNCHECKED)              \
  X(BST_CHECKED)                \
  X(SB_LINELEFT)                \
  X(SB_LINERIGHT)               \
  X(SB_PAGELEFT)                \
  X(SB_PAGERIGHT)               \
  X(SB_THUMBPOSITION)           \
  X(SB_THUMBTRACK)              \
  X(SB_LEFT)                    \
  X(SB_RIGHT)                   \
  X(SB_ENDSCROLL)               \
  X(SB_LINEUP)                  \
  X(SB_LINEDOWN)                \
  X(SB_PAGEUP)                  \
  X(SB_PAGEDOWN)                \
  X(SB_TOP)                     \
  X(SB_BOTTOM)                  \
  X(TB_LINEUP)                  \
  X(TB_LINEDOWN)                \
  X(TB_PAGEUP)                  \
  X(TB_PAGEDOWN)                \
  X(TB_THUMBPOSITION)           \
  X(TB_THUMBTRACK)              \
  X(TB_TOP)                     \
  X(TB_BOTTOM)                  \
  X(TB_ENDTRACK)                \
  X(NM_RELEASEDCAPTURE)         \
  X(LVN_ITEMCHANGED)            \
  X(LVN_KEYDOWN)                \
  X(VK_PRIOR)                   \
  X(VK_NEXT)                    \
  X(VK_END)                     \
  X(VK_HOME)                    \
  X(VK_LEFT)                    \
  X(VK_UP)                      \
  X(VK_RIGHT)                   \
  X(VK_DOWN)                    \
  X(VK_DELETE)                  \
  X(VK_ADD)                     \
  X(VK_SUBTRACT)                \
  X(MK_SHIFT)                   \
  X(MK_CONTROL)                 \
  X(LVIS_SELECTED)              \
  X(LVIF_STATE)                 \
  X(LVCFMT_LEFT)                \
  X(SC_MINIMIZE)                \
  X(SC_CLOSE)                   \
  X(SC_RESTORE)                 \
  X(MB_OK)                      \
  X(MB_YESNO)                   \
  X(MB_ICONQUESTION)            \
  X(MB_ICONEXCLAMATION)         \
  X(MB_DEFBUTTON2)

namespace ui::win32::windows_value {
#define QUENDREL_KEEP_WINDOWS_VALUE(name) inline constexpr auto name##_ = name;
QUENDREL_LAYER_CODES(QUENDREL_KEEP_WINDOWS_VALUE)
#undef QUENDREL_KEEP_WINDOWS_VALUE
}  // namespace ui::win32::windows_value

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

#include "imaging/toolkit.h"
#include "ui/codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/geometry.h"

// Compared in the layer's type: Windows gives some codes as unsigned or long.
#define QUENDREL_SAME_AS_WINDOWS(name)                              \
  static_assert(static_cast<std::remove_cv_t<decltype(ui::name)>>(  \
                    ui::win32::windows_value::name##_) == ui::name, \
                "ui::" #name " differs from the Windows value");
QUENDREL_LAYER_CODES(QUENDREL_SAME_AS_WINDOWS)
#undef QUENDREL_SAME_AS_WINDOWS
#undef QUENDREL_LAYER_CODES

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
  std::mutex postedLock;                      // held while posted is touched

  // Sizes the window and places its controls at dpi, the dialog units raised until the
  // captions fit at font and each picture the dialog asks room for fits at the scale.
  void layOut(const CaptionMetrics& font);
  // The same with the captions measured in the dialog's own font.
  void layOut();
  // WM_DPICHANGED: moves the window to the place Windows suggests and takes the new dpi, with
  // the dialog font, the list's columns and pictures made for it; layOut follows.
  void changeDpi(int newDpi, const RECT& suggested);
};

namespace win32 {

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

// The procedure of every dialog and the subclass procedure of its static controls
// (dialog_events.cpp).
INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK staticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                            DWORD_PTR data);
// The control of the dialog whose window this is, or null.
Control* controlOf(const Dialog& dialog, HWND window);
// A pointer shape of the system's by its IDC_ id, which the headers spell narrow or wide as
// UNICODE says.
inline HCURSOR systemCursor(const void* id) {
  return LoadCursorW(nullptr, static_cast<LPCWSTR>(id));
}

// Asks the dialog to run the actions PostCall queued.
constexpr UINT kRunPosted = WM_APP + 1;

}  // namespace win32
}  // namespace ui
