// The controls a dialog template can hold, each a Qt widget with the operations and the events
// the window code expects from the original platform's controls.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTreeWidget>
#include <string>

#include "imaging/toolkit.h"
#include "ui/dialog_template.h"

namespace ui {

class Dialog;

// The platform's virtual key for a Qt key, or 0 for a key without one here.
unsigned virtualKey(int qtKey);

// What every control shares: its id, its window text, enable and show, and a surface that a
// device context can paint on (see device_context.h).
class Control {
 public:
  Control(Dialog& owner, const ControlTemplate& control);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  int GetDlgCtrlID() const { return id_; }
  virtual QWidget* widget() = 0;
  const QWidget* widget() const { return const_cast<Control*>(this)->widget(); }

  void EnableWindow(bool enable) { widget()->setEnabled(enable); }
  bool IsWindowEnabled() const { return widget()->isEnabled(); }
  // Whether the control is shown within its dialog (also before the dialog itself is shown).
  void ShowWindow(bool show) { widget()->setVisible(show); }
  bool IsWindowVisible() const { return !widget()->isHidden(); }
  virtual void SetWindowText(const std::string& text) { text_ = text; }
  virtual std::string GetWindowText() const { return text_; }
  // Outer rectangle in the dialog's client coordinates, in pixels.
  QRect GetWindowRect() const { return widget()->geometry(); }

  Dialog& owner() const { return owner_; }

  // Surface for device contexts: what was painted stays until the dialog repaints.
  QImage& paintSurface();
  void clearPaintSurface();

 protected:
  // Draws what device contexts painted on top of the control's own look.
  void drawPaintSurface(QWidget* target);

 private:
  Dialog& owner_;
  int id_;
  std::string text_;
  QImage surface_;
  bool surfaceUsed_ = false;
};

class PushButton : public QPushButton, public Control {
 public:
  PushButton(Dialog& owner, const ControlTemplate& control);
  QWidget* widget() override { return this; }
  void SetWindowText(const std::string& text) override;
  std::string GetWindowText() const override;
};

// A check box: a click toggles it and sends the dialog a BN_CLICKED command with its id.
class CheckBox : public QCheckBox, public Control {
 public:
  CheckBox(Dialog& owner, const ControlTemplate& control);
  QWidget* widget() override { return this; }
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
class ScrollBar : public QScrollBar, public Control {
 public:
  ScrollBar(Dialog& owner, const ControlTemplate& control, Qt::Orientation orientation);
  QWidget* widget() override { return this; }

  void SetScrollInfo(const ScrollInfo& info, bool redraw = true);
  ScrollInfo GetScrollInfo() const { return info_; }
  // Returns the previous position. The position is kept within the range and the limit.
  int SetScrollPos(int position, bool redraw = true);
  int GetScrollPos() const { return info_.nPos; }
  void GetScrollRange(int* minimum, int* maximum) const;
  int GetScrollLimit() const;

  // Where a part of the bar (an arrow, a page area, the thumb) is, in the bar's coordinates.
  QRect partRect(QStyle::SubControl part) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void onAction(int action);
  void report(unsigned code, int position);

  ScrollInfo info_;
  bool tracking_ = false;
  int trackPosition_ = 0;
};

// A horizontal trackbar. Unlike a scroll bar it moves by itself; it reports its moves like a
// scroll bar (TB_ codes) and, when the mouse lets go of it after a drag or a click, a
// NM_RELEASEDCAPTURE notification.
class Trackbar : public QSlider, public Control {
 public:
  Trackbar(Dialog& owner, const ControlTemplate& control);
  QWidget* widget() override { return this; }

  void SetRange(int minimum, int maximum, bool redraw = false);
  int GetRangeMin() const { return minimum(); }
  int GetRangeMax() const { return maximum(); }
  void SetPos(int position) { setValue(position); }
  int GetPos() const { return value(); }
  // The move of an arrow key.
  int GetLineSize() const { return singleStep(); }

  // Where a part of the trackbar (groove, thumb) is, in its coordinates.
  QRect partRect(QStyle::SubControl part) const;
  // Whether the mouse holds the trackbar: a TB_ENDTRACK seen then is followed by
  // NM_RELEASEDCAPTURE, one seen otherwise ends a move by the keyboard or the wheel.
  bool HasCapture() const { return captured_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void onAction(int action);

  bool captured_ = false;
  bool tracking_ = false;
};

// A report-style list view: a column header and one line per item. Every change of an item's
// selection is reported as an LVN_ITEMCHANGED notification with the item's index, deselections
// before selections. Inserting and deleting items reports nothing.
class ListView : public QTreeWidget, public Control {
 public:
  ListView(Dialog& owner, const ControlTemplate& control);
  QWidget* widget() override { return this; }

  // Returns the new column's index, or -1.
  int InsertColumn(int column, const std::string& heading, int format, int width);
  bool DeleteColumn(int column);
  int GetColumnCount() const { return columns_; }
  std::string GetColumnHeading(int column) const;
  int GetColumnWidth(int column) const { return columnWidth(column); }

  // Inserts before index (at the end when index is the count or more); returns the new item's
  // index, or -1.
  int InsertItem(int index, const std::string& text);
  bool DeleteItem(int index);
  bool DeleteAllItems();
  int GetItemCount() const { return topLevelItemCount(); }
  std::string GetItemText(int index, int subItem) const;
  // The text of one column of an item (0 is the item's own text).
  bool SetItemText(int index, int subItem, const std::string& text);
  // Pictures beside the items' text are shown size × size pixels.
  void SetImageSize(int size);
  // Shows picture (any depth, scaled to the image size, its shape kept) beside the item's text.
  bool SetItemImage(int index, const ToolkitBitmap& picture);
  // The picture an item shows, as drawn; a null image when it has none.
  QImage GetItemImage(int index) const;
  int GetSelectedCount() const;
  bool GetItemSelected(int index) const;
  bool SetItemSelected(int index, bool selected);

 protected:
  // A key pressed in the list is reported as LVN_KEYDOWN with its virtual key, then handled as
  // usual.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

  int columns_ = 0;
  bool quiet_ = false;
};

class StaticText : public QLabel, public Control {
 public:
  StaticText(Dialog& owner, const ControlTemplate& control);
  QWidget* widget() override { return this; }
  void SetWindowText(const std::string& text) override;
  std::string GetWindowText() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// An empty etched rectangle; its owner paints into it with a device context.
// An etched frame. With a tab stop it takes the keyboard focus, shows it, and passes the keys
// pressed to its dialog's key handler.
class EtchedFrame : public QFrame, public Control {
 public:
  EtchedFrame(Dialog& owner, const ControlTemplate& control);
  QWidget* widget() override { return this; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

// Shows an icon resource at its natural size (32 × 32).
class IconControl : public QLabel, public Control {
 public:
  IconControl(Dialog& owner, const ControlTemplate& control);
  QWidget* widget() override { return this; }
};

}  // namespace ui
