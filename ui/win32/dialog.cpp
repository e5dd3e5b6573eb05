// Dialogs over the Windows dialog manager: the window made from the template, its controls placed
// by the layer's dialog units, the system menu and the modal run.
#include <algorithm>
#include <vector>

#include "ui/win32/dpi.h"
#include "ui/win32/native.h"
#include "ui/win32/template_writer.h"

namespace ui {
namespace {

// The dialog font and the controls' look, measured for dialog units.
class Win32CaptionMetrics : public CaptionMetrics {
 public:
  explicit Win32CaptionMetrics(HFONT font) : dc_(CreateCompatibleDC(nullptr)) {
    previous_ = SelectObject(dc_, font);
    GetTextMetricsW(dc_, &metrics_);
  }
  ~Win32CaptionMetrics() override {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  Win32CaptionMetrics(const Win32CaptionMetrics&) = delete;
  Win32CaptionMetrics& operator=(const Win32CaptionMetrics&) = delete;

  int textWidth(std::string_view text) const override {
    const std::wstring w = wideFromUtf8(text);
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc_, w.c_str(), static_cast<int>(w.size()), &size);
    return size.cx;
  }
  int lineHeight() const override { return metrics_.tmHeight; }
  // The push button's bevel and the gap to its text, on each side.
  int buttonMargin() const override { return 2 * (GetSystemMetrics(SM_CXEDGE) + 2); }
  int checkBoxIndicator() const override { return GetSystemMetrics(SM_CXMENUCHECK) + 4; }

 private:
  HDC dc_;
  HGDIOBJ previous_;
  TEXTMETRICW metrics_{};
};

}  // namespace

using win32::buildTemplate;
using win32::controlOf;
using win32::dialogProc;
using win32::kRunPosted;
using win32::staticProc;
using win32::TemplateWriter;

// System menu.

void SystemMenu::AppendSeparator() {
  items_.push_back({});
  AppendMenuW(GetSystemMenu(win32::hwnd(owner_), FALSE), MF_SEPARATOR, 0, nullptr);
}

void SystemMenu::AppendItem(unsigned id, const std::string& text) {
  items_.push_back({id, text});
  AppendMenuW(GetSystemMenu(win32::hwnd(owner_), FALSE), MF_STRING, id, wideFromUtf8(text).c_str());
}

// Dialog.

void NativeDialog::layOut() {
  layOut(Win32CaptionMetrics(font));
}

NativeDialog::~NativeDialog() {
  if (hwnd != nullptr) {
    DestroyWindow(hwnd);
  }
  if (bigIcon != nullptr) {
    DestroyIcon(bigIcon);
  }
  if (smallIcon != nullptr) {
    DestroyIcon(smallIcon);
  }
  if (scaledFont != nullptr) {
    DeleteObject(scaledFont);
  }
}

Dialog::Dialog(const DialogTemplate& dialogTemplate, Dialog* parent)
    : template_(dialogTemplate), parent_(parent), native_(std::make_unique<NativeDialog>(*this)) {}

Dialog::~Dialog() {
  controls_.clear();
}

void Dialog::createWindow() {
  TemplateWriter writer;
  buildTemplate(writer, template_, parent_ != nullptr);
  HWND owner = parent_ != nullptr ? win32::hwnd(*parent_) : nullptr;
  native_->hwnd = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), writer.data(), owner,
                                             &dialogProc, reinterpret_cast<LPARAM>(native_.get()));
  if (native_->hwnd == nullptr) {
    throw PLTextException(kToolkitErrNoMemory, "The window cannot be created.");
  }
  HWND window = native_->hwnd;
  native_->font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  native_->dpi = win32::windowDpi(window);
  win32::layOutOnDpiChangesOurselves(window);

  // The dialog manager makes the controls in template order, each below the one before.
  HWND child = GetWindow(window, GW_CHILD);
  for (const ControlTemplate& control : template_.controls) {
    native_->creating = child;
    std::unique_ptr<Control> created = createControl(control);
    native_->creating = nullptr;
    if (control.kind == ControlKind::StaticText || control.kind == ControlKind::EtchedFrame ||
        control.kind == ControlKind::Icon) {
      SetWindowSubclass(child, &staticProc, 0, reinterpret_cast<DWORD_PTR>(&created->native()));
    }
    controls_.push_back(std::move(created));
    child = GetWindow(child, GW_HWNDNEXT);
  }
  // The dialog manager placed the controls by the font's base units; the layer's own mapping
  // may raise them so that every caption fits and the preview frame holds its picture.
  native_->layOut();
  // Centred over the owner, or on the screen.
  RECT area;
  if (owner != nullptr) {
    GetWindowRect(owner, &area);
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  RECT own;
  GetWindowRect(window, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  SetWindowPos(window, nullptr, std::max(0L, area.left + (area.right - area.left - width) / 2),
               std::max(0L, area.top + (area.bottom - area.top - height) / 2), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Control* Dialog::GetFocus() const {
  HWND focus = ::GetFocus();
  return focus != nullptr ? controlOf(*this, focus) : nullptr;
}

void Dialog::GotoDlgCtrl(Control& control) {
  SendMessageW(native_->hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(win32::hwnd(control)), TRUE);
}

void Dialog::focusFirstControl() {
  for (const auto& control : controls_) {
    HWND child = win32::hwnd(*control);
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && IsWindowEnabled(child)) {
      SetFocus(child);
      break;
    }
  }
}

int Dialog::DoModal() {
  Create();
  HWND window = native_->hwnd;
  HWND owner = parent_ != nullptr ? win32::hwnd(*parent_) : nullptr;
  if (owner != nullptr) {
    EnableWindow(owner, FALSE);
  }
  native_->running = true;
  native_->ended = false;
  native_->result = 0;
  ::ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  MSG message;
  while (!native_->ended) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // The program is quitting: leave the run and let the outer loop see it too.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (got < 0) {
      break;
    }
    if (!IsDialogMessageW(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  native_->running = false;
  if (owner != nullptr) {
    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
  }
  ::ShowWindow(window, SW_HIDE);
  return native_->result;
}

void Dialog::EndDialog(int result) {
  native_->result = result;
  native_->ended = true;
  if (native_->hwnd != nullptr) {
    // Wakes the modal run, which ends once this message has been handled.
    PostMessageW(native_->hwnd, WM_NULL, 0, 0);
    if (!native_->running) {
      ::ShowWindow(native_->hwnd, SW_HIDE);
    }
  }
}

void Dialog::PostCall(std::function<void()> action) {
  Create();
  {
    // Another thread may post while the window's thread takes the queue.
    const std::lock_guard<std::mutex> lock(native_->postedLock);
    native_->posted.push_back(std::move(action));
  }
  PostMessageW(native_->hwnd, kRunPosted, 0, 0);
}

void Dialog::ShowBusyCursor(bool busy) {
  busyCursor_ = busy;
  // WM_SETCURSOR gives the shape from the next move on; the pointer over the window now changes
  // at once.
  POINT pointer{};
  if (native_->hwnd != nullptr && GetCursorPos(&pointer) != 0) {
    HWND under = WindowFromPoint(pointer);
    if (under == native_->hwnd || IsChild(native_->hwnd, under) != 0) {
      SetCursor(win32::systemCursor(busy ? IDC_APPSTARTING : IDC_ARROW));
    }
  }
}

void Dialog::ShowWindow(bool show) {
  Create();
  ::ShowWindow(native_->hwnd, show ? SW_SHOW : SW_HIDE);
  if (show) {
    ::UpdateWindow(native_->hwnd);
  }
}

bool Dialog::IsWindowVisible() const {
  return native_->hwnd != nullptr && ::IsWindowVisible(native_->hwnd);
}

std::string Dialog::GetWindowText() const {
  if (native_->hwnd == nullptr) {
    return template_.caption;
  }
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(native_->hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(native_->hwnd, text.data(), static_cast<int>(text.size()))));
  return utf8FromWide(text);
}

void Dialog::SetIcon(const Icon& icon, bool big) {
  (big ? bigIcon_ : smallIcon_) = icon;
  HICON& handle = big ? native_->bigIcon : native_->smallIcon;
  HICON made =
      win32::iconHandle(icon, big ? GetSystemMetrics(SM_CXICON) : GetSystemMetrics(SM_CXSMICON));
  SendMessageW(native_->hwnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL,
               reinterpret_cast<LPARAM>(made));
  if (handle != nullptr) {
    DestroyIcon(handle);
  }
  handle = made;
}

bool Dialog::IsIconic() const {
  return native_->hwnd != nullptr && ::IsIconic(native_->hwnd);
}

void Dialog::Invalidate(bool erase) {
  RedrawWindow(native_->hwnd, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ALLCHILDREN | (erase ? RDW_ERASE : 0U));
}

void Dialog::UpdateWindow() {
  RedrawWindow(native_->hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void Dialog::DragAcceptFiles(bool accept) {
  ::DragAcceptFiles(native_->hwnd, accept ? TRUE : FALSE);
}

void Dialog::setMinimized(bool minimized) {
  if (minimized) {
    ::ShowWindow(native_->hwnd, SW_MINIMIZE);
  } else {
    ::ShowWindow(native_->hwnd, SW_RESTORE);
  }
}

}  // namespace ui
