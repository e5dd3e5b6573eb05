// The template writer: a dialog template as Windows reads it, and each control kind's window class
// and style in it.
#include "ui/win32/template_writer.h"

namespace ui::win32 {
namespace {

// The font the template names; Windows maps "MS Shell Dlg" to the system's dialog font.
constexpr wchar_t kDialogFont[] = L"MS Shell Dlg";
constexpr WORD kDialogFontPoints = 8;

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

}  // namespace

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
  out.text(wideFromUtf8(dialog.caption));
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
    out.text(control.kind == ControlKind::Icon ? std::wstring() : wideFromUtf8(control.caption));
    out.word(0);  // no creation data
    ++count;
  }
  out.setWord(countAt, count);
}

}  // namespace ui::win32
