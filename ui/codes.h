// Numbers the window code exchanges with the dialog layer. They keep the values of the Windows
// dialog framework the window was first written against, so that handlers compare against the
// same codes and command ids as that code did.
#pragma once

namespace ui {

// Command ids of the standard buttons, also the answers of a message box.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Button notification carried by a command event.
inline constexpr int BN_CLICKED = 0;

// States of a check box.
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

// Scroll-bar codes of a horizontal and a vertical bar, in the order of their numbers.
inline constexpr unsigned SB_LINELEFT = 0;
inline constexpr unsigned SB_LINERIGHT = 1;
inline constexpr unsigned SB_PAGELEFT = 2;
inline constexpr unsigned SB_PAGERIGHT = 3;
inline constexpr unsigned SB_THUMBPOSITION = 4;
inline constexpr unsigned SB_THUMBTRACK = 5;
inline constexpr unsigned SB_LEFT = 6;
inline constexpr unsigned SB_RIGHT = 7;
inline constexpr unsigned SB_ENDSCROLL = 8;
inline constexpr unsigned SB_LINEUP = SB_LINELEFT;
inline constexpr unsigned SB_LINEDOWN = SB_LINERIGHT;
inline constexpr unsigned SB_PAGEUP = SB_PAGELEFT;
inline constexpr unsigned SB_PAGEDOWN = SB_PAGERIGHT;
inline constexpr unsigned SB_TOP = SB_LEFT;
inline constexpr unsigned SB_BOTTOM = SB_RIGHT;

// A trackbar reports its moves with the same numbers.
inline constexpr unsigned TB_LINEUP = 0;
inline constexpr unsigned TB_LINEDOWN = 1;
inline constexpr unsigned TB_PAGEUP = 2;
inline constexpr unsigned TB_PAGEDOWN = 3;
inline constexpr unsigned TB_THUMBPOSITION = 4;
inline constexpr unsigned TB_THUMBTRACK = 5;
inline constexpr unsigned TB_TOP = 6;
inline constexpr unsigned TB_BOTTOM = 7;
inline constexpr unsigned TB_ENDTRACK = 8;

// Notification codes.
inline constexpr int NM_RELEASEDCAPTURE = -16;
inline constexpr int LVN_ITEMCHANGED = -101;
inline constexpr int LVN_KEYDOWN = -155;

// Virtual keys a notification or a key handler may carry.
inline constexpr unsigned VK_PRIOR = 0x21;
inline constexpr unsigned VK_NEXT = 0x22;
inline constexpr unsigned VK_END = 0x23;
inline constexpr unsigned VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25;
inline constexpr unsigned VK_UP = 0x26;
inline constexpr unsigned VK_RIGHT = 0x27;
inline constexpr unsigned VK_DOWN = 0x28;
inline constexpr unsigned VK_DELETE = 0x2E;
inline constexpr unsigned VK_ADD = 0x6B;
inline constexpr unsigned VK_SUBTRACT = 0x6D;

// Modifier keys held with a key.
inline constexpr unsigned MK_SHIFT = 0x0004;
inline constexpr unsigned MK_CONTROL = 0x0008;

// List-view item state and the member of a change notification that says what changed.
inline constexpr unsigned LVIS_SELECTED = 0x0002;
inline constexpr unsigned LVIF_STATE = 0x0008;
inline constexpr int LVCFMT_LEFT = 0;

// System commands that the default handling knows; the low four bits are free for the caller.
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_RESTORE = 0xF120;

// Message-box buttons (low four bits), icons (next four) and the default button.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;

}  // namespace ui
