// The controls a dialog template can hold, with the operations and the events the window code
// expects from the original platform's controls. Each backend gives a control its window (see
// NativeControl in ui/qt/ and ui/win32/); nothing here names a toolkit type.
#pragma once

#include <memory>
#include <string>

#include "imaging/toolkit.h"
#include "ui/dialog_template.h"
#include "ui/geometry.h"

namespace ui {

class Dialog;
class NativeControl;  // the backend's window of a control

// What every control shares: its id, its window text, enable and show, and its place.
class Control {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  int GetDlgCtrlID() const { return id_; }

  void EnableWindow(bool enable);
  bool IsWindowEnabled() const;
  // Whether the control is shown within its dialog (also before the dialog itself is shown).
  void ShowWindow(bool show);
  bool IsWindowVisible() const;
  virtual void SetWindowText(const std::string& text);
  virtual std::string GetWindowText() const;
  // Outer rectangle in the dialog's client coordinates, in pixels.
  Rect GetWindowRect() const;

  Dialog& owner() const { return owner_; }
  NativeControl& native() const { return *native_; }

 protected:
  Control(Dialog& owner, const ControlTemplate& control);

  std::unique_ptr<NativeControl> native_;  // made by the derived class's constructor
  std::string text_;                       // for controls that show no text of their own

 private:
  Dialog& owner_;
  int id_;
};

class PushButton : public Control {
 public:
  PushButton(Dialog& owner, const ControlTemplate& control);
  void SetWindowText(const std::string& text) override;
  std::string GetWindowText() const override;
  // Whether Enter presses this button.
  bool IsDefault() const;
};

// A check box: a click toggles it and sends the dialog a BN_CLICKED command with its id.
class CheckBox : public Control {
 public:
  CheckBox(Dialog& owner, const ControlTemplate& control);
  void SetWindowText(const std::string& text) override;
  std::string GetWindowText() const override;
  // BST_CHECKED or BST_UNCHECKED.
  int GetCheck() const;
  void SetCheck(int state);
};

// Scroll information of a bar. Positions run from nMin to the scroll limit nMax - nPage + 1.
struct ScrollInfo {
  int nMin = 0;
  int nMax = 100;
  unsigned nPage = 0;
  int nPos = 0;
};

// A scroll bar does not move by itself: it reports the user's action as a scroll code to its
// dialog (line, page, thumb track and position, top, bottom, end scroll), and the dialog moves
// it with SetScrollPos. Without a handler the thumb stays where it was.
class ScrollBar : public Control {
 public:
  ScrollBar(Dialog& owner, const ControlTemplate& control, bool horizontal);

  bool IsHorizontal() const { return horizontal_; }
  void SetScrollInfo(const ScrollInfo& info, bool redraw = true);
  ScrollInfo GetScrollInfo() const { return info_; }
  // Returns the previous position. The position is kept within the range and the limit.
  int SetScrollPos(int position, bool redraw = true);
  int GetScrollPos() const { return info_.nPos; }
  void GetScrollRange(int* minimum, int* maximum) const;
  int GetScrollLimit() const;

 private:
  // Shows info_ on the backend's bar.
  void showInfo();
  void showPosition();

  bool horizontal_;
  ScrollInfo info_;
};

// A horizontal trackbar. Unlike a scroll bar it moves by itself; it reports its moves like a
// scroll bar (TB_ codes) and, when the mouse lets go of it after a drag or a click, a
// NM_RELEASEDCAPTURE notification.
class Trackbar : public Control {
 public:
  Trackbar(Dialog& owner, const ControlTemplate& control);

  void SetRange(int minimum, int maximum, bool redraw = false);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetPos(int position);
  int GetPos() const;
  // The move of an arrow key.
  int GetLineSize() const;
  // The move of Page Up and Page Down, and of a click beside the thumb.
  int GetPageSize() const;
  // Whether the mouse holds the trackbar: a TB_ENDTRACK seen then is followed by
  // NM_RELEASEDCAPTURE, one seen otherwise ends a move by the keyboard or the wheel.
  bool HasCapture() const;
};

// A report-style list view: a column header and one line per item. Every change of an item's
// selection is reported as an LVN_ITEMCHANGED notification with the item's index, deselections
// before selections. Inserting and deleting items reports nothing. A text too wide for its column
// is shown without its middle ("/home/…/photo.jpg"), so that a path keeps its file name in view;
// GetItemText still gives it whole.
class ListView : public Control {
 public:
  ListView(Dialog& owner, const ControlTemplate& control);

  // Returns the new column's index, or -1.
  int InsertColumn(int column, const std::string& heading, int format, int width);
  bool DeleteColumn(int column);
  int GetColumnCount() const;
  std::string GetColumnHeading(int column) const;
  int GetColumnWidth(int column) const;
  bool SetColumnWidth(int column, int width);
  // The column takes the width the client area leaves beside the other columns, and keeps
  // taking it as a vertical scroll bar comes and goes, so that every column shows whole and no
  // horizontal scroll bar is needed. -1 (the start) lets every column keep the width it is given.
  void SetFillColumn(int column);
  int GetFillColumn() const { return fillColumn_; }
  // The width inside the border, less a vertical scroll bar while one shows.
  int GetClientWidth() const;
  // Gives the fill column its width again; the backends call it when the client width may have
  // changed.
  void FitFillColumn();

  // Inserts before index (at the end when index is the count or more); returns the new item's
  // index, or -1.
  int InsertItem(int index, const std::string& text);
  bool DeleteItem(int index);
  bool DeleteAllItems();
  int GetItemCount() const;
  std::string GetItemText(int index, int subItem) const;
  // The text of one column of an item (0 is the item's own text).
  bool SetItemText(int index, int subItem, const std::string& text);
  // Pictures beside the items' text are shown size × size pixels.
  void SetImageSize(int size);
  int GetImageSize() const { return imageSize_; }
  // Shows picture (any depth, scaled to the image size, its shape kept) beside the item's text.
  bool SetItemImage(int index, const ToolkitBitmap& picture);
  int GetSelectedCount() const;
  bool GetItemSelected(int index) const;
  bool SetItemSelected(int index, bool selected);
  // Scrolls the list so that the item shows whole; false when there is no such item.
  bool EnsureVisible(int index);
  // The index of the first item shown at the top of the list.
  int GetTopIndex() const;
  // Whether more than one item can be selected at once.
  bool HasMultipleSelection() const { return multipleSelection_; }

 private:
  int imageSize_ = 16;
  bool multipleSelection_;
  int fillColumn_ = -1;
};

class StaticText : public Control {
 public:
  StaticText(Dialog& owner, const ControlTemplate& control);
  void SetWindowText(const std::string& text) override;
  std::string GetWindowText() const override;
};

// An etched frame, empty until its owner paints into it with a device context. With a tab stop
// it takes the keyboard focus, shows it, and passes the keys pressed to its dialog's key handler.
class EtchedFrame : public Control {
 public:
  EtchedFrame(Dialog& owner, const ControlTemplate& control);
};

// Shows an icon resource at its natural size (32 × 32).
class IconControl : public Control {
 public:
  IconControl(Dialog& owner, const ControlTemplate& control);
};

}  // namespace ui
