// The dialog procedure: the messages of a dialog and of its controls turned into the layer's
// events, and the subclass procedure that lets static controls show painting and take keys.
#include <mutex>
#include <vector>

#include "ui/win32/native.h"

namespace ui::win32 {

Control* controlOf(const Dialog& dialog, HWND window) {
  for (const auto& control : dialog.controls()) {
    if (win32::hwnd(*control) == window) {
      return control.get();
    }
  }
  return nullptr;
}

namespace {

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

}  // namespace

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
      {
        const std::lock_guard<std::mutex> lock(native->postedLock);
        due.swap(native->posted);
      }
      for (auto& action : due) {
        action();
      }
      return TRUE;
    }
    case WM_SETCURSOR:
      // The controls ask their dialog first; while busy, the answer holds over all of them.
      if (dialog.busyCursorShown() && LOWORD(lParam) == HTCLIENT) {
        SetCursor(systemCursor(IDC_APPSTARTING));
        SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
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
      native->layOut();
      dialog.Invalidate(true);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace ui::win32
