// User input on the Win32 backend: the window messages the system posts for a user's mouse and
// keys, posted to the controls' windows and handled by a message loop that, like the program's,
// gives each message to its dialog first (so Enter, Escape and mnemonics work as they do for a
// user). Nothing here needs the window in front, so test programs may run side by side on one
// display.
#include <algorithm>
#include <functional>
#include <map>

#include "tests/common/user_input.h"
#include "ui/win32/dpi.h"

#include <shlobj.h>

namespace testing_support {
namespace {

HWND windowOf(const ui::Control& control) {
  return ui::win32::hwnd(control);
}
HWND windowOf(const ui::Dialog& dialog) {
  return ui::win32::hwnd(dialog);
}

// A point of the layer's pixels as the mouse gives it on the device, at the control's scale.
LPARAM pointParam(const ui::Control& control, Point at) {
  const ui::DisplayScale scale = ui::win32::scaleOf(control);
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(scale.toDevice(at.x))),
                    static_cast<WORD>(static_cast<short>(scale.toDevice(at.y))));
}

// A point of the device in the layer's pixels.
Point layerPoint(const ui::Control& control, int x, int y) {
  const ui::DisplayScale scale = ui::win32::scaleOf(control);
  return {scale.toLayer(x), scale.toLayer(y)};
}

// Handles every message waiting, each through its dialog's keyboard handling first.
void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root == nullptr || !IsDialogMessageW(root, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

// A hidden window of the tests' own that runs actions from the message loop: posted ones as soon
// as the loop reaches them, timed ones when their timer fires.
constexpr UINT kRunPosted = WM_APP + 1;

struct Actions {
  HWND window = nullptr;
  std::vector<std::function<void()>> posted;
  std::map<UINT_PTR, std::function<void()>> timed;
  UINT_PTR nextTimer = 1;
};

Actions& actions();

LRESULT CALLBACK actionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunPosted) {
    std::vector<std::function<void()>> due;
    due.swap(actions().posted);
    for (auto& action : due) {
      action();
    }
    return 0;
  }
  if (message == WM_TIMER) {
    KillTimer(window, wParam);
    const auto found = actions().timed.find(wParam);
    if (found != actions().timed.end()) {
      std::function<void()> action = std::move(found->second);
      actions().timed.erase(found);
      action();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

Actions& actions() {
  static Actions state;
  if (state.window == nullptr) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &actionProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuendrelTestActions";
    RegisterClassW(&windowClass);
    state.window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                   nullptr, windowClass.hInstance, nullptr);
  }
  return state;
}

UINT virtualKey(Key key) {
  switch (key) {
    case Key::Return:
      return VK_RETURN;
    case Key::Escape:
      return VK_ESCAPE;
    case Key::Delete:
      return ui::VK_DELETE;
    case Key::Home:
      return ui::VK_HOME;
    case Key::End:
      return ui::VK_END;
    case Key::Left:
      return ui::VK_LEFT;
    case Key::Right:
      return ui::VK_RIGHT;
    case Key::PageUp:
      return ui::VK_PRIOR;
    case Key::Plus:
      return VK_OEM_PLUS;  // the main keyboard's key, as most users press it
    case Key::Minus:
      return VK_OEM_MINUS;
    case Key::A:
      return 'A';
    case Key::C:
      return 'C';
    case Key::K:
      return 'K';
    case Key::T:
      return 'T';
    case Key::R:
      return 'R';
  }
  return 0;
}

// Posts a key pressed and let go to a window and handles it, with the modifiers held meanwhile.
void keyTo(HWND target, Key key, unsigned modifiers) {
  const UINT vk = virtualKey(key);
  const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  if (modifiers & kAlt) {
    // A letter with Alt reaches the dialog as a system character: its mnemonic.
    const auto letter = static_cast<WPARAM>(vk >= 'A' && vk <= 'Z' ? vk - 'A' + 'a' : vk);
    PostMessageW(target, WM_SYSCHAR, letter, static_cast<LPARAM>(1 | (scan << 16) | (1U << 29)));
    pump();
    return;
  }
  BYTE saved[256];
  GetKeyboardState(saved);
  BYTE held[256];
  std::copy(std::begin(saved), std::end(saved), std::begin(held));
  if (modifiers & kControl) {
    held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
  }
  SetKeyboardState(held);
  PostMessageW(target, WM_KEYDOWN, vk, static_cast<LPARAM>(1 | (scan << 16)));
  PostMessageW(target, WM_KEYUP, vk, static_cast<LPARAM>(1 | (scan << 16) | (3U << 30)));
  pump();
  SetKeyboardState(saved);
}

// Copies what a device context shows in a rectangle into a 32-bit bitmap.
ToolkitBitmap copyFrom(HDC source, int width, int height,
                       const std::function<void(HDC)>& draw = nullptr) {
  ToolkitBitmap bitmap;
  if (width <= 0 || height <= 0) {
    return bitmap;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC memory = CreateCompatibleDC(source);
  HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, section);
  if (draw) {
    draw(memory);
  } else {
    BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
  }
  GdiFlush();
  createBitmap(bitmap, width, height, 32, false, {});
  const auto* pixels = static_cast<const std::uint8_t*>(bits);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.row(y);
    std::copy_n(pixels + static_cast<std::size_t>(y) * 4 * static_cast<std::size_t>(width),
                4 * width, row);
    for (int x = 0; x < width; ++x) {
      row[4 * x + 3] = 255;
    }
  }
  SelectObject(memory, previous);
  DeleteObject(section);
  DeleteDC(memory);
  return bitmap;
}

}  // namespace

Point partCentre(const ui::Control& bar, BarPart part) {
  HWND window = windowOf(bar);
  if (dynamic_cast<const ui::Trackbar*>(&bar) != nullptr) {
    RECT thumb{};
    SendMessageW(window, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    return layerPoint(bar, (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
  }
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  GetScrollBarInfo(window, OBJID_CLIENT, &info);
  const bool across = dynamic_cast<const ui::ScrollBar&>(bar).IsHorizontal();
  const RECT& outer = info.rcScrollBar;
  const int length = across ? outer.right - outer.left : outer.bottom - outer.top;
  const int thickness = across ? outer.bottom - outer.top : outer.right - outer.left;
  // The arrows' length from the system's metrics: Wine reports another length in dxyLineButton.
  const int arrow = std::min(GetSystemMetrics(across ? SM_CXHSCROLL : SM_CYVSCROLL), length / 2);
  int along = 0;
  switch (part) {
    case BarPart::LineBack:
      along = arrow / 2;
      break;
    case BarPart::LineForward:
      along = length - arrow / 2 - 1;
      break;
    case BarPart::PageBack:
      along = (arrow + info.xyThumbTop) / 2;
      break;
    case BarPart::PageForward:
      along = (info.xyThumbBottom + length - arrow) / 2;
      break;
    case BarPart::Thumb:
      along = (info.xyThumbTop + info.xyThumbBottom) / 2;
      break;
  }
  return across ? layerPoint(bar, along, thickness / 2) : layerPoint(bar, thickness / 2, along);
}

void mousePress(const ui::Control& control, Point at) {
  PostMessageW(windowOf(control), WM_LBUTTONDOWN, MK_LBUTTON, pointParam(control, at));
  pump();
}
void mouseMove(const ui::Control& control, Point to) {
  PostMessageW(windowOf(control), WM_MOUSEMOVE, MK_LBUTTON, pointParam(control, to));
  pump();
}
void mouseRelease(const ui::Control& control, Point at) {
  PostMessageW(windowOf(control), WM_LBUTTONUP, 0, pointParam(control, at));
  pump();
}

// A press and what follows are posted together: scroll bars follow the mouse in a loop of their
// own from the press until the button is let go.
void click(const ui::Control& control, Point at) {
  HWND window = windowOf(control);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, pointParam(control, at));
  PostMessageW(window, WM_LBUTTONUP, 0, pointParam(control, at));
  pump();
}

void drag(const ui::Control& control, Point from, Point to) {
  HWND window = windowOf(control);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, pointParam(control, from));
  PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON,
               pointParam(control, {(from.x + to.x) / 2, (from.y + to.y) / 2}));
  PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, pointParam(control, to));
  PostMessageW(window, WM_LBUTTONUP, 0, pointParam(control, to));
  pump();
}

// The wheel goes to the window with the focus, at the mouse's place on the screen.
void wheelUp(const ui::Control& control) {
  HWND window = windowOf(control);
  SetFocus(window);
  RECT client{};
  GetClientRect(window, &client);
  POINT at{client.right / 2, client.bottom / 2};
  ClientToScreen(window, &at);
  PostMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA),
               MAKELPARAM(static_cast<WORD>(static_cast<short>(at.x)),
                          static_cast<WORD>(static_cast<short>(at.y))));
  pump();
}

void moveThumb(const ui::ScrollBar& bar, int position) {
  HWND window = windowOf(bar);
  SendMessageW(GetParent(window), bar.IsHorizontal() ? WM_HSCROLL : WM_VSCROLL,
               MAKEWPARAM(ui::SB_THUMBTRACK, position), reinterpret_cast<LPARAM>(window));
  pump();
}

void pressKey(const ui::Control& control, Key key, unsigned modifiers) {
  setFocus(control);
  keyTo(windowOf(control), key, modifiers);
}

void pressKey(const ui::Dialog& window, Key key, unsigned modifiers) {
  HWND focus = GetFocus();
  HWND dialog = windowOf(window);
  keyTo(focus != nullptr && IsChild(dialog, focus) ? focus : dialog, key, modifiers);
}

void setFocus(const ui::Control& control) {
  SetFocus(windowOf(control));
  pump();
}

const ui::Control* focusedControl(const ui::Dialog& window) {
  HWND focus = GetFocus();
  for (const auto& control : window.controls()) {
    if (windowOf(*control) == focus) {
      return control.get();
    }
  }
  return nullptr;
}

// The dialog manager's Tab order is the order of the child windows, stopping at those with a tab
// stop; disabled and hidden ones are skipped when Tab is pressed but keep their place.
std::vector<int> tabOrder(const ui::Dialog& window) {
  std::vector<int> order;
  for (HWND child = GetWindow(windowOf(window), GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) {
      order.push_back(GetDlgCtrlID(child));
    }
  }
  return order;
}

bool activate(const ui::Dialog& window) {
  HWND dialog = windowOf(window);
  SetForegroundWindow(dialog);
  SetActiveWindow(dialog);
  pump();
  return GetActiveWindow() == dialog;
}

void clickCloseBox(const ui::Dialog& window) {
  PostMessageW(windowOf(window), WM_SYSCOMMAND, ui::SC_CLOSE, 0);
  pump();
}

// What the shell posts for files dropped from Explorer: a DROPFILES block with wide names.
void dropFiles(const ui::Dialog& window, const std::vector<std::string>& files) {
  std::wstring names;
  for (const std::string& file : files) {
    names += wideFromUtf8(file);
    names += L'\0';
  }
  names += L'\0';
  const std::size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, size);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = POINT{20, 20};
  drop->fNC = FALSE;
  drop->fWide = TRUE;
  std::copy(names.begin(), names.end(),
            reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES)));
  GlobalUnlock(memory);
  PostMessageW(windowOf(window), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  pump();
}

bool acceptsDroppedFiles(const ui::Dialog& window) {
  return (GetWindowLongW(windowOf(window), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

int endResult(const ui::Dialog& window) {
  return window.native().result;
}

Frame frameOf(const ui::Dialog& window) {
  const LONG style = GetWindowLongW(windowOf(window), GWL_STYLE);
  return {(style & WS_THICKFRAME) != 0, (style & WS_MINIMIZEBOX) != 0,
          (style & WS_MAXIMIZEBOX) != 0};
}

bool selectsSeveral(const ui::ListView& list) {
  return (GetWindowLongW(windowOf(list), GWL_STYLE) & LVS_SINGLESEL) == 0;
}

// The window's own pixels, children included, once everything waiting to paint has painted.
ToolkitBitmap grabWindow(const ui::Dialog& window) {
  HWND dialog = windowOf(window);
  RedrawWindow(dialog, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  pump();
  RECT client{};
  GetClientRect(dialog, &client);
  HDC source = GetDCEx(dialog, nullptr, DCX_CACHE);
  ToolkitBitmap shot = copyFrom(source, client.right, client.bottom);
  ReleaseDC(dialog, source);
  return shot;
}

ToolkitBitmap rowPicture(const ui::ListView& list, int index) {
  HWND window = windowOf(list);
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = index;
  if (!SendMessageW(window, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) || item.iImage < 0) {
    return {};
  }
  auto* images =
      reinterpret_cast<HIMAGELIST>(SendMessageW(window, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
  int width = 0;
  int height = 0;
  if (images == nullptr || !ImageList_GetIconSize(images, &width, &height)) {
    return {};
  }
  HDC screen = GetDC(nullptr);
  ToolkitBitmap picture = copyFrom(screen, width, height, [&](HDC target) {
    ImageList_Draw(images, item.iImage, target, 0, 0, ILD_NORMAL);
  });
  ReleaseDC(nullptr, screen);
  return picture;
}

void processEvents() {
  pump();
}

bool underWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void wait(int milliseconds) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    pump();
  }
}

struct Later::State {
  UINT_PTR timer = 0;
};

Later::Later(int milliseconds, std::function<void()> action) : state_(std::make_shared<State>()) {
  Actions& all = actions();
  state_->timer = all.nextTimer++;
  all.timed[state_->timer] = std::move(action);
  SetTimer(all.window, state_->timer, static_cast<UINT>(milliseconds), nullptr);
}

Later::~Later() {
  Actions& all = actions();
  KillTimer(all.window, state_->timer);
  all.timed.erase(state_->timer);
}

// The modal run in front is the dialog of the layer inside DoModal that is still enabled: the
// windows it was opened over are disabled until it ends.
void whenModalShown(std::function<void(ui::Dialog*)> action) {
  Actions& all = actions();
  all.posted.push_back([action = std::move(action)] {
    ui::Dialog* front = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
          wchar_t name[16] = {};
          GetClassNameW(window, name, 16);
          if (std::wstring(name) != L"#32770" || !IsWindowEnabled(window)) {
            return TRUE;
          }
          auto* native =
              reinterpret_cast<ui::NativeDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
          if (native == nullptr || !native->running) {
            return TRUE;
          }
          *reinterpret_cast<ui::Dialog**>(found) = &native->owner;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&front));
    action(front);
  });
  PostMessageW(all.window, kRunPosted, 0, 0);
}

}  // namespace testing_support
