// The Qt backend's side of the dialog layer: the widget of each control and of a dialog, and the
// conversions between the layer's own types and Qt's. Only ui/qt/ and the tests of the Qt
// backend include this; the window code sees ui/*.h alone.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTreeWidget>

#include "imaging/toolkit.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/geometry.h"

namespace ui {

// The Qt side of a control: its widget, and a surface that device contexts paint on, which stays
// until the dialog repaints.
class NativeControl {
 public:
  virtual ~NativeControl() = default;
  virtual QWidget* widget() = 0;

  QImage& paintSurface();
  void clearPaintSurface();

 protected:
  // Draws what device contexts painted on top of the control's own look.
  void drawPaintSurface(QWidget* target);

 private:
  QImage surface_;
  bool surfaceUsed_ = false;
};

// The Qt side of a dialog: a QDialog that hands the window system's events to its Dialog.
class NativeDialog : public QDialog {
 public:
  NativeDialog(Dialog& owner, QWidget* parent);
  Dialog& owner() const { return owner_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void reject() override;
  void accept() override;

 private:
  Dialog& owner_;
};

namespace qt {

// The platform's virtual key for a Qt key, or 0 for a key without one here.
unsigned virtualKey(int qtKey);

class PushButtonWidget : public QPushButton, public NativeControl {
 public:
  PushButtonWidget(PushButton& control, const ControlTemplate& source, QWidget* parent);
  QWidget* widget() override { return this; }
};

class CheckBoxWidget : public QCheckBox, public NativeControl {
 public:
  CheckBoxWidget(CheckBox& control, const ControlTemplate& source, QWidget* parent);
  QWidget* widget() override { return this; }
};

class ScrollBarWidget : public QScrollBar, public NativeControl {
 public:
  ScrollBarWidget(ScrollBar& control, QWidget* parent);
  QWidget* widget() override { return this; }
  // Where a part of the bar (an arrow, a page area, the thumb) is, in the bar's coordinates.
  QRect partRect(QStyle::SubControl part) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void onAction(int action);
  void report(unsigned code, int position);

  ScrollBar& control_;
  bool tracking_ = false;
  int trackPosition_ = 0;
};

class TrackbarWidget : public QSlider, public NativeControl {
 public:
  TrackbarWidget(Trackbar& control, const ControlTemplate& source, QWidget* parent);
  QWidget* widget() override { return this; }
  // Where a part of the trackbar (groove, thumb) is, in its coordinates.
  QRect partRect(QStyle::SubControl part) const;
  bool captured() const { return captured_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void onAction(int action);
  void report(unsigned code, int position);

  Trackbar& control_;
  bool captured_ = false;
  bool tracking_ = false;
};

class ListViewWidget : public QTreeWidget, public NativeControl {
 public:
  ListViewWidget(ListView& control, const ControlTemplate& source, QWidget* parent);
  QWidget* widget() override { return this; }
  // Insert and delete report nothing while this is set.
  bool quiet = false;
  int columns = 0;

 protected:
  // A key pressed in the list is reported as LVN_KEYDOWN with its virtual key, then handled as
  // usual.
  void keyPressEvent(QKeyEvent* event) override;
  // The viewport's size changes, also when a scroll bar comes or goes: the fill column follows.
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

  ListView& control_;
};

class StaticTextWidget : public QLabel, public NativeControl {
 public:
  StaticTextWidget(const ControlTemplate& source, QWidget* parent);
  QWidget* widget() override { return this; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class EtchedFrameWidget : public QFrame, public NativeControl {
 public:
  EtchedFrameWidget(EtchedFrame& control, const ControlTemplate& source, QWidget* parent);
  QWidget* widget() override { return this; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  EtchedFrame& control_;
};

class IconWidget : public QLabel, public NativeControl {
 public:
  IconWidget(const ControlTemplate& source, QWidget* parent);
  QWidget* widget() override { return this; }
};

// The widgets behind the layer's objects.
inline QDialog* widget(const Dialog* dialog) {
  return &dialog->native();
}
inline QWidget* widget(const Control* control) {
  return control->native().widget();
}
inline PushButtonWidget* widget(const PushButton* control) {
  return static_cast<PushButtonWidget*>(&control->native());
}
inline CheckBoxWidget* widget(const CheckBox* control) {
  return static_cast<CheckBoxWidget*>(&control->native());
}
inline ScrollBarWidget* widget(const ScrollBar* control) {
  return static_cast<ScrollBarWidget*>(&control->native());
}
inline TrackbarWidget* widget(const Trackbar* control) {
  return static_cast<TrackbarWidget*>(&control->native());
}
inline ListViewWidget* widget(const ListView* control) {
  return static_cast<ListViewWidget*>(&control->native());
}

inline QRect toQRect(const Rect& rect) {
  return QRect(rect.x, rect.y, rect.w, rect.h);
}
inline Rect fromQRect(const QRect& rect) {
  return Rect{rect.x(), rect.y(), rect.width(), rect.height()};
}

// The bitmap as a Qt image of the same size, any depth the toolkit makes; the fourth byte of a
// 32-bit pixel is not shown.
QImage bitmapImage(const ToolkitBitmap& bitmap);
// A 32-bit bitmap with its alpha, as a Qt image.
QImage bitmapImageWithAlpha(const ToolkitBitmap& bitmap);
// The Qt icon of an icon, with each of its pictures.
QIcon toQIcon(const Icon& icon);
// The picture a list row shows, as drawn; a null image when it has none.
QImage itemImage(const ListView& list, int index);

}  // namespace qt
}  // namespace ui
