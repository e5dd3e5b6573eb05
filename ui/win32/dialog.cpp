// Dialogs over the Windows dialog manager: a DLGTEMPLATEEX built in memory from the template
// table, the messages of the dialog and its controls turned into the layer's events, and the
// modal run.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/win32/dpi.h"
#include "ui/win32/native.h"

namespace ui {
namespace {

// The font the template names; Windows maps "MS Shell Dlg" to the system's dialog font.
constexpr wchar_t kDialogFont[] = L"MS Shell Dlg";
constexpr WORD kDialogFontPoints = 8;

// Builds a DLGTEMPLATEEX with its items, each on a four-byte boundary.
class TemplateWriter {
 public:
  void word(WORD value) { append(&value, sizeof value); }
  void dword(DWORD value) { append(&value, sizeof value); }
  void shortValue(short value) { append(&value, sizeof value); }
  void text(const std::wstring& value) {
    append(value.c_str(), (value.size() + 1) * sizeof(wchar_t));
  }
  void alignToDword() {
    while (bytes_.size() % 4 != 0) {
      bytes_.push_back(0);
    }
  }
  // Patches the item count once the items are known.
  void setWord(std::size_t offset, WORD value) {
    std::memcpy(&bytes_[offset], &value, sizeof value);
  }
  std::size_t size() const { return bytes_.size(); }
  // The template, on a DWORD boundary as CreateDialogIndirectParam wants it.
  const DLGTEMPLATE* data() {
    aligned_.assign((bytes_.size() + 3) / 4, 0);
    std::memcpy(aligned_.data(), bytes_.data(), bytes_.size());
    return reinterpret_cast<const DLGTEMPLATE*>(aligned_.data());
  }

 private:
  void append(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  std::vector<std::uint8_t> bytes_;
  std::vector<DWORD> aligned_;
};

DWORD controlStyle(const ControlTemplate& control, bool first) {
  DWORD style = WS_CHILD;
  if (control.visible) {
    style |= WS_VISIBLE;
  }
  if (control.style & kTabStop) {
    style |= WS_TABSTOP;
  }
  if (first) {
    style |= WS_GROUP;
  }
  switch (control.kind) {
    case ControlKind::PushButton:
      return style | BS_PUSHBUTTON;
    case ControlKind::DefaultPushButton:
      return style | BS_DEFPUSHBUTTON;
    case ControlKind::CheckBox:
      return style | BS_AUTOCHECKBOX;
    case ControlKind::HorizontalScrollBar:
      return style | SBS_HORZ;
    case ControlKind::VerticalScrollBar:
      return style | SBS_VERT;
    case ControlKind::Trackbar:
      return style | TBS_HORZ | TBS_NOTICKS | TBS_BOTH;
    case ControlKind::ListView:
      return style | LVS_REPORT | LVS_SHOWSELALWAYS |
             ((control.style & kMultipleSelection) ? 0 : LVS_SINGLESEL) |
             ((control.style & kBorder) ? WS_BORDER : 0);
    case ControlKind::StaticText:
      return style | SS_LEFT | ((control.style & kNoPrefix) ? SS_NOPREFIX : 0);
    case ControlKind::EtchedFrame:
      // SS_NOTIFY: without it a static lets the mouse through, and a click could not focus it.
      return style | SS_ETCHEDFRAME | SS_NOTIFY;
    case ControlKind::Icon:
      return style | SS_ICON | SS_REALSIZEIMAGE;
  }
  return style;
}

const wchar_t* controlClass(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
    case ControlKind::CheckBox:
      return L"Button";
    case ControlKind::HorizontalScrollBar:
    case ControlKind::VerticalScrollBar:
      return L"ScrollBar";
    case ControlKind::Trackbar:
      return TRACKBAR_CLASSW;
    case ControlKind::ListView:
      return WC_LISTVIEWW;
    case ControlKind::StaticText:
    case ControlKind::EtchedFrame:
    case ControlKind::Icon:
      return L"Static";
  }
  return L"Static";
}

void buildTemplate(TemplateWriter& out, const DialogTemplate& dialog, bool hasParent) {
  DWORD style = WS_POPUP | WS_CAPTION | DS_SETFONT | DS_FIXEDSYS | DS_MODALFRAME;
  if (dialog.style & kSystemMenu) {
    style |= WS_SYSMENU;
  }
  if (dialog.style & kMinimizeBox) {
    style |= WS_MINIMIZEBOX;
  }
  // A main window gets a task-bar entry; a box over an owner does not.
  const DWORD exStyle = hasParent || (dialog.style & kModalFrame) ? 0 : WS_EX_APPWINDOW;
  out.word(1);       // dlgVer
  out.word(0xFFFF);  // signature: the extended template
  out.dword(0);      // helpID
  out.dword(exStyle);
  out.dword(style);
  const std::size_t countAt = out.size();
  out.word(0);  // cDlgItems, patched below
  out.shortValue(0);
  out.shortValue(0);
  out.shortValue(static_cast<short>(dialog.cx));
  out.shortValue(static_cast<short>(dialog.cy));
  out.word(0);  // no menu
  out.word(0);  // the dialog class
  out.text(win32::wide(dialog.caption));
  out.word(kDialogFontPoints);
  out.word(FW_NORMAL);
  out.word(0);  // italic (BYTE) and character set (BYTE)
  out.text(kDialogFont);
  WORD count = 0;
  for (const ControlTemplate& control : dialog.controls) {
    out.alignToDword();
    out.dword(0);  // helpID
    out.dword(0);  // exStyle
    out.dword(controlStyle(control, count == 0));
    out.shortValue(static_cast<short>(control.x));
    out.shortValue(static_cast<short>(control.y));
    out.shortValue(static_cast<short>(control.cx));
    out.shortValue(static_cast<short>(control.cy));
    out.dword(static_cast<DWORD>(control.id));
    out.text(controlClass(control.kind));
    // An icon control gets its picture from the layer once it exists (see IconControl).
    out.text(control.kind == ControlKind::Icon ? std::wstring() : win32::wide(control.caption));
    out.word(0);  // no creation data
    ++count;
  }
  out.setWord(countAt, count);
}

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

Control* controlOf(const Dialog& dialog, HWND window) {
  for (const auto& control : dialog.controls()) {
    if (win32::hwnd(*control) == window) {
      return control.get();
    }
  }
  return nullptr;
}

// The virtual key a key handler sees: + and - on the main keyboard count as the keypad's.
unsigned layerKey(WPARAM key) {
  switch (key) {
    case VK_OEM_PLUS:
      return VK_ADD;
    case VK_OEM_MINUS:
      return VK_SUBTRACT;
    default:
      return static_cast<unsigned>(key);
  }
}

unsigned heldModifiers() {
  unsigned modifiers = 0;
  if (GetKeyState(VK_CONTROL) < 0) {
    modifiers |= MK_CONTROL;
  }
  if (GetKeyState(VK_SHIFT) < 0) {
    modifiers |= MK_SHIFT;
  }
  return modifiers;
}

// Static controls (texts, frames, icons) draw what device contexts painted over their own look;
// a frame with a tab stop also takes the keyboard and shows its focus.
LRESULT CALLBACK staticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            UINT_PTR /*id*/, DWORD_PTR data) {
  auto* native = reinterpret_cast<NativeControl*>(data);
  const bool takesKeys = (GetWindowLongW(window, GWL_STYLE) & WS_TABSTOP) != 0;
  switch (message) {
    case WM_PAINT: {
      const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      HDC dc = GetDC(window);
      if (takesKeys && GetFocus() == window) {
        RECT rect;
        GetClientRect(window, &rect);
        InflateRect(&rect, -2, -2);
        DrawFocusRect(dc, &rect);
      }
      native->drawPaintSurface(dc);
      ReleaseDC(window, dc);
      return result;
    }
    case WM_GETDLGCODE:
      if (takesKeys) {
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
      }
      break;
    case WM_KEYDOWN:
      if (takesKeys) {
        Control& control = native->control();
        if (control.owner().dispatchKeyDown(control.GetDlgCtrlID(), layerKey(wParam),
                                            heldModifiers())) {
          return 0;
        }
      }
      break;
    case WM_LBUTTONDOWN:
      if (takesKeys) {
        SetFocus(window);
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(window, nullptr, TRUE);
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &staticProc, 0);
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

// Asks the dialog to run the actions PostCall queued.
constexpr UINT kRunPosted = WM_APP + 1;

INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    return FALSE;  // the layer gives the focus after OnInitDialog
  }
  auto* native = reinterpret_cast<NativeDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (native == nullptr) {
    return FALSE;
  }
  Dialog& dialog = native->owner;
  switch (message) {
    case WM_COMMAND: {
      if (HIWORD(wParam) != BN_CLICKED) {
        return FALSE;
      }
      // Static controls send the same code when clicked; only buttons, Enter and Escape command.
      const auto from = reinterpret_cast<HWND>(lParam);
      Control* control = from != nullptr ? controlOf(dialog, from) : nullptr;
      if (from != nullptr && dynamic_cast<PushButton*>(control) == nullptr &&
          dynamic_cast<CheckBox*>(control) == nullptr) {
        return FALSE;
      }
      dialog.dispatchCommand(static_cast<short>(LOWORD(wParam)));
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      Control* control = controlOf(dialog, header->hwndFrom);
      if (control == nullptr) {
        return FALSE;
      }
      const auto code = static_cast<int>(header->code);
      Notify notify{.idFrom = control->GetDlgCtrlID(), .code = code};
      if (code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // Only selection changes are reported, and none while items come and go.
        if (control->native().quiet || !(change->uChanged & LVIF_STATE) ||
            ((change->uOldState ^ change->uNewState) & LVIS_SELECTED) == 0) {
          return FALSE;
        }
        notify.item = change->iItem;
        notify.oldState = change->uOldState & LVIS_SELECTED;
        notify.newState = change->uNewState & LVIS_SELECTED;
        notify.changed = LVIF_STATE;
      } else if (code == LVN_KEYDOWN) {
        notify.key = reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey;
      } else if (code != NM_RELEASEDCAPTURE) {
        return FALSE;
      }
      dialog.dispatchNotify(notify);
      SetWindowLongPtrW(window, DWLP_MSGRESULT, 0);
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      Control* control = controlOf(dialog, reinterpret_cast<HWND>(lParam));
      if (control == nullptr) {
        return FALSE;
      }
      const unsigned code = LOWORD(wParam);
      unsigned position = 0;
      if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
        position = HIWORD(wParam);
      } else if (auto* slider = dynamic_cast<Trackbar*>(control)) {
        position = static_cast<unsigned>(slider->GetPos());
      }
      if (code == TB_ENDTRACK && dynamic_cast<Trackbar*>(control) != nullptr) {
        position = 0;
      }
      dialog.dispatchScroll(message == WM_HSCROLL, code, position, control);
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      // Whatever device contexts painted belongs to the previous picture; the paint handler
      // paints it again, and the controls show the result when they paint next.
      for (const auto& control : dialog.controls()) {
        control->native().clearPaintSurface();
      }
      dialog.dispatchPaint();
      for (const auto& control : dialog.controls()) {
        InvalidateRect(win32::hwnd(*control), nullptr, FALSE);
      }
      return TRUE;
    }
    case WM_SYSCOMMAND:
      // Items the program added to the system menu; the window system handles its own.
      if ((wParam & 0xFFF0U) < 0xF000U) {
        dialog.dispatchSysCommand(static_cast<unsigned>(wParam), static_cast<long>(lParam));
        return TRUE;
      }
      return FALSE;
    case kRunPosted: {
      std::vector<std::function<void()>> due;
      due.swap(native->posted);
      for (auto& action : due) {
        action();
      }
      return TRUE;
    }
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(native->smallIcon);
    case WM_DROPFILES: {
      auto* drop = reinterpret_cast<HDROP>(wParam);
      std::vector<std::string> paths;
      const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        paths.push_back(utf8FromWide(path));
      }
      DragFinish(drop);
      if (!paths.empty()) {
        dialog.OnDropFiles(paths);
      }
      return TRUE;
    }
    case WM_DPICHANGED:
      // The layer places the controls itself, so it lays the dialog out again at the new scale
      // instead of letting Windows stretch the old layout.
      native->changeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      native->layOut(Win32CaptionMetrics(native->font));
      dialog.Invalidate(true);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

namespace win32 {

std::wstring wide(const std::string& text) {
  return wideFromUtf8(text);
}
std::string utf8(const std::wstring& text) {
  return utf8FromWide(text);
}

}  // namespace win32

// System menu.

void SystemMenu::AppendSeparator() {
  items_.push_back({});
  AppendMenuW(GetSystemMenu(win32::hwnd(owner_), FALSE), MF_SEPARATOR, 0, nullptr);
}

void SystemMenu::AppendItem(unsigned id, const std::string& text) {
  items_.push_back({id, text});
  AppendMenuW(GetSystemMenu(win32::hwnd(owner_), FALSE), MF_STRING, id, win32::wide(text).c_str());
}

// Dialog.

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
  native_->layOut(Win32CaptionMetrics(native_->font));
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
  native_->posted.push_back(std::move(action));
  PostMessageW(native_->hwnd, kRunPosted, 0, 0);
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
  return win32::utf8(text);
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

// Application.

int Application::Run(int& /*argc*/, char** /*argv*/) {
  win32::useDisplayScale();
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  // The command line in UTF-8, whatever the system's code page.
  int count = 0;
  if (LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) {
      arguments.push_back(utf8FromWide(words[i]));
    }
    LocalFree(words);
  }
  if (!InitInstance()) {
    return 0;
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace ui
