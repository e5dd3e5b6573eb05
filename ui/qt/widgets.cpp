// The widget of each control kind: a Qt widget that looks and behaves like the platform's control
// and reports the user's actions to its dialog as the layer's events.
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <algorithm>

#include "ui/codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/qt/widgets.h"

namespace ui {

// The surface device contexts paint on.

QImage& NativeControl::paintSurface() {
  // As many pixels as the display shows, so that pictures are drawn at the display's scale
  // (DeviceContext::DrawBitmap) instead of being stretched with the surface.
  const qreal ratio = widget()->devicePixelRatioF();
  // A widget of 100 by 40 at a ratio of 1.5 gets a surface of 150 by 60 pixels.
  const QSize size = widget()->size() * ratio;
  // The same image is handed out until the widget's size or ratio changes, so successive device
  // contexts add to one picture. A change replaces the image and drops what was painted on it.
  if (surface_.size() != size || surface_.devicePixelRatio() != ratio) {
    surface_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    surface_.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels; transparent ones let the widget's own drawing show
    // through.
    surface_.fill(Qt::transparent);
  }
  // Set when the surface is handed out, whether or not anything is then painted. Until then,
  // clearing and drawing the surface cost nothing.
  surfaceUsed_ = true;
  return surface_;
}

void NativeControl::clearPaintSurface() {
  if (surfaceUsed_) {
    surface_.fill(Qt::transparent);
    surfaceUsed_ = false;
  }
}

// Call this after the widget has painted itself, since the surface goes on top. It opens its own
// painter, so no other painter may be active on the target.
void NativeControl::drawPaintSurface(QWidget* target) {
  if (surfaceUsed_) {
    QPainter painter(target);
    painter.drawImage(0, 0, surface_);
  }
}

namespace qt {

// Returns 0 for a key with no counterpart here; both key handlers that call this take 0 as a key
// to leave to Qt.
unsigned virtualKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Plus:
    case Qt::Key_Equal:  // the key that carries + on most layouts
      return VK_ADD;
    case Qt::Key_Minus:
      return VK_SUBTRACT;
    default:
      return 0;
  }
}

// Push buttons.

PushButtonWidget::PushButtonWidget(PushButton& control, const ControlTemplate& source,
                                   QWidget* parent)
    : QPushButton(QString::fromStdString(source.caption), parent) {
  // With autoDefault a focused button takes Enter itself; the template's default button takes it
  // when no such button has the focus.
  setAutoDefault(true);
  setDefault(source.kind == ControlKind::DefaultPushButton);
  connect(this, &QPushButton::clicked, this,
          [&control] { control.owner().dispatchCommand(control.GetDlgCtrlID()); });
}

// Check boxes.

CheckBoxWidget::CheckBoxWidget(CheckBox& control, const ControlTemplate& source, QWidget* parent)
    : QCheckBox(QString::fromStdString(source.caption), parent) {
  // Qt emits clicked for the user's actions but not for setChecked, so code that sets the box
  // sends no command. The box already has its new state when the command arrives.
  connect(this, &QCheckBox::clicked, this,
          [&control] { control.owner().dispatchCommand(control.GetDlgCtrlID()); });
}

// Scroll bars.

ScrollBarWidget::ScrollBarWidget(ScrollBar& control, QWidget* parent)
    : QScrollBar(control.IsHorizontal() ? Qt::Horizontal : Qt::Vertical, parent),
      control_(control) {
  setFocusPolicy(Qt::NoFocus);
  // Qt emits actionTriggered after it has moved the slider position but before value() follows,
  // which is what lets onAction read the request and still take it back.
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { onAction(action); });
}

QRect ScrollBarWidget::partRect(QStyle::SubControl part) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
}

void ScrollBarWidget::onAction(int action) {
  // Read before the reset below, which overwrites it. With the bar at 10 and a drag to 25, 25 is
  // kept here, the thumb goes back to 10, and the dialog is told 25.
  const int requested = sliderPosition();
  // Undo the move Qt has already made: only the dialog's SetScrollPos moves the thumb.
  setSliderPosition(control_.GetScrollPos());
  // The left and right codes serve vertical bars too, as report passes the orientation beside
  // them. Only a thumb move carries a position.
  switch (action) {
    case SliderSingleStepSub:
      report(SB_LINELEFT, 0);
      break;
    case SliderSingleStepAdd:
      report(SB_LINERIGHT, 0);
      break;
    case SliderPageStepSub:
      report(SB_PAGELEFT, 0);
      break;
    case SliderPageStepAdd:
      report(SB_PAGERIGHT, 0);
      break;
    case SliderToMinimum:
      report(SB_LEFT, 0);
      break;
    case SliderToMaximum:
      report(SB_RIGHT, 0);
      break;
    case SliderMove:
      tracking_ = true;
      // Kept for the release, because the slider position has been set back by then and no longer
      // tells where the user dragged to.
      trackPosition_ = requested;
      report(SB_THUMBTRACK, requested);
      break;
    default:
      break;
  }
}

void ScrollBarWidget::report(unsigned code, int position) {
  control_.owner().dispatchScroll(control_.IsHorizontal(), code, static_cast<unsigned>(position),
                                  &control_);
}

void ScrollBarWidget::mousePressEvent(QMouseEvent* event) {
  // Cleared before the base class runs, since its handling of the press can already trigger an
  // action that sets the flag again.
  tracking_ = false;
  QScrollBar::mousePressEvent(event);
}

void ScrollBarWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Must be read before the base class handles the release, which lets go of the slider.
  const bool wasTracking = tracking_ || isSliderDown();
  QScrollBar::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) {
    return;
  }
  if (wasTracking) {
    tracking_ = false;
    report(SB_THUMBPOSITION, trackPosition_);
  }
  // The end comes last, after a click on an arrow or the trough as well as after a drag. A drag to
  // 25 gives SB_THUMBTRACK 25, SB_THUMBPOSITION 25, then this.
  report(SB_ENDSCROLL, 0);
}

void ScrollBarWidget::keyPressEvent(QKeyEvent* event) {
  QScrollBar::keyPressEvent(event);
  // Qt's slider ignores the keys it has no use for, so only a key it handled ends a scroll. The
  // step itself was reported during the base call.
  if (event->isAccepted()) {
    report(SB_ENDSCROLL, 0);
  }
}

// Trackbar.

TrackbarWidget::TrackbarWidget(Trackbar& control, const ControlTemplate& source, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), control_(control) {
  setTickPosition(QSlider::NoTicks);
  setFocusPolicy((source.style & kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { onAction(action); });
}

QRect TrackbarWidget::partRect(QStyle::SubControl part) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_Slider, &option, part, this);
}

void TrackbarWidget::report(unsigned code, int position) {
  control_.owner().dispatchScroll(true, code, static_cast<unsigned>(position), &control_);
}

void TrackbarWidget::onAction(int action) {
  // Only a starting value: each handled action replaces it, and the others return without a
  // report.
  unsigned code = TB_ENDTRACK;
  switch (action) {
    case SliderSingleStepSub:
      code = TB_LINEUP;
      break;
    case SliderSingleStepAdd:
      code = TB_LINEDOWN;
      break;
    case SliderPageStepSub:
      code = TB_PAGEUP;
      break;
    case SliderPageStepAdd:
      code = TB_PAGEDOWN;
      break;
    case SliderToMinimum:
      code = TB_TOP;
      break;
    case SliderToMaximum:
      code = TB_BOTTOM;
      break;
    case SliderMove:
      tracking_ = true;
      code = TB_THUMBTRACK;
      break;
    default:
      return;
  }
  // Unlike the scroll bar, the trackbar lets Qt's move stand. A single step of 1 from 10 reports
  // 11 while value() is still 10.
  report(code, sliderPosition());
}

void TrackbarWidget::mousePressEvent(QMouseEvent* event) {
  // Marks a gesture of the left button. While it lasts, the key and wheel handlers leave the end
  // of the move to the mouse release.
  captured_ = event->button() == Qt::LeftButton;
  tracking_ = false;
  QSlider::mousePressEvent(event);
}

void TrackbarWidget::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (!captured_ || event->button() != Qt::LeftButton) {
    return;
  }
  if (tracking_) {
    tracking_ = false;
    // The base class has finished the release, so value() is the final position. A drag to 30 ends
    // with TB_THUMBPOSITION 30, TB_ENDTRACK 0 and NM_RELEASEDCAPTURE, in that order.
    report(TB_THUMBPOSITION, value());
  }
  report(TB_ENDTRACK, 0);
  captured_ = false;
  control_.owner().dispatchNotify({.idFrom = control_.GetDlgCtrlID(), .code = NM_RELEASEDCAPTURE});
}

// A keyboard move ends when the key is let go, as the platform's trackbar reports it; a held key
// repeats its step without ending the move.
void TrackbarWidget::keyReleaseEvent(QKeyEvent* event) {
  QSlider::keyReleaseEvent(event);
  if (!event->isAutoRepeat() && !captured_) {
    report(TB_ENDTRACK, 0);
  }
}

void TrackbarWidget::wheelEvent(QWheelEvent* event) {
  const int before = value();
  QSlider::wheelEvent(event);
  // The wheel has no release, so each event that changes the value ends its own move. At the end
  // of the range nothing changes and no end is sent.
  if (value() != before && !captured_) {
    report(TB_ENDTRACK, 0);
  }
}

// List view.

ListViewWidget::ListViewWidget(ListView& control, const ControlTemplate& source, QWidget* parent)
    : QTreeWidget(parent), control_(control) {
  setColumnCount(0);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  // Rows are known to the dialog by their index, in notifications and in itemImage; sorting by Qt
  // would change which item an index means.
  setSortingEnabled(false);
  setAllColumnsShowFocus(true);
  setSelectionMode((source.style & kMultipleSelection) ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection);
  setFrameShape((source.style & kBorder) ? QFrame::StyledPanel : QFrame::NoFrame);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  setTextElideMode(Qt::ElideMiddle);
  // The fill column follows the vertical bar as it comes and goes.
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
          [this](int, int) { control_.FitFillColumn(); });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            onSelectionChanged(selected, deselected);
          });
}

void ListViewWidget::keyPressEvent(QKeyEvent* event) {
  if (const unsigned key = virtualKey(event->key()); key != 0) {
    // Sent before the view acts on the key, so the dialog still sees the old selection. The view
    // gets the key afterwards in any case.
    control_.owner().dispatchNotify(
        {.idFrom = control_.GetDlgCtrlID(), .code = LVN_KEYDOWN, .key = key});
  }
  QTreeWidget::keyPressEvent(event);
}

void ListViewWidget::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  control_.FitFillColumn();
}

void ListViewWidget::onSelectionChanged(const QItemSelection& selected,
                                        const QItemSelection& deselected) {
  // While quiet is set, selection changes reach the dialog as no notification at all; they are not
  // queued for later.
  if (quiet) {
    return;
  }
  // A selection holds one index per column, so row 3 of a four-column list comes as 3, 3, 3, 3 and
  // is reduced to one. The sort is needed because std::unique only removes neighbouring
  // duplicates.
  auto rowsOf = [](const QItemSelection& selection) {
    std::vector<int> rows;
    for (const QModelIndex& index : selection.indexes()) {
      if (!index.parent().isValid()) {
        rows.push_back(index.row());
      }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
  };
  // Deselected rows go first: moving from row 2 to row 5 reports 2 losing LVIS_SELECTED, then 5
  // gaining it. Qt has already applied both changes.
  for (int row : rowsOf(deselected)) {
    control_.owner().dispatchNotify({.idFrom = control_.GetDlgCtrlID(),
                                     .code = LVN_ITEMCHANGED,
                                     .item = row,
                                     .oldState = LVIS_SELECTED,
                                     .newState = 0,
                                     .changed = LVIF_STATE});
  }
  for (int row : rowsOf(selected)) {
    control_.owner().dispatchNotify({.idFrom = control_.GetDlgCtrlID(),
                                     .code = LVN_ITEMCHANGED,
                                     .item = row,
                                     .oldState = 0,
                                     .newState = LVIS_SELECTED,
                                     .changed = LVIF_STATE});
  }
}

// Static text, frame and icon.

StaticTextWidget::StaticTextWidget(const ControlTemplate& source, QWidget* parent)
    : QLabel(parent) {
  // Keeps Qt from reading a caption that contains tags as rich text.
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setText(QString::fromStdString(source.caption));
}

void StaticTextWidget::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  drawPaintSurface(this);
}

EtchedFrameWidget::EtchedFrameWidget(EtchedFrame& control, const ControlTemplate& source,
                                     QWidget* parent)
    : QFrame(parent), control_(control) {
  // A box with a sunken shadow is Qt's etched line.
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Sunken);
  // A QFrame takes no focus by default, so without the tab stop neither Tab nor a click reaches
  // the frame, and it gets no keys.
  if (source.style & kTabStop) {
    setFocusPolicy(Qt::StrongFocus);
  }
}

void EtchedFrameWidget::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (hasFocus()) {
    // Drawn first, so that what the dialog paints into the frame stays on top of it.
    // A dotted line in the highlight colour, which every style shows.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    // In a frame of 100 by 50 this is a rectangle at 2, 2 of size 95 by 45. The pen adds a pixel
    // at the right and bottom, which leaves a margin of two on each side.
    painter.drawRect(rect().adjusted(2, 2, -3, -3));
  }
  drawPaintSurface(this);
}

void EtchedFrameWidget::keyPressEvent(QKeyEvent* event) {
  unsigned modifiers = 0;
  if (event->modifiers() & Qt::ControlModifier) {
    modifiers |= MK_CONTROL;
  }
  if (event->modifiers() & Qt::ShiftModifier) {
    modifiers |= MK_SHIFT;
  }
  const unsigned key = virtualKey(event->key());
  // A key the dialog does not take, or one without a code such as Enter or Escape, goes on to the
  // base class, which passes it up to the dialog window.
  if (key != 0 && control_.owner().dispatchKeyDown(control_.GetDlgCtrlID(), key, modifiers)) {
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

void EtchedFrameWidget::mousePressEvent(QMouseEvent* event) {
  // StrongFocus contains the ClickFocus bit, so a frame with a tab stop passes this test.
  if (focusPolicy() & Qt::ClickFocus) {
    setFocus(Qt::MouseFocusReason);
  }
  QFrame::mousePressEvent(event);
}

IconWidget::IconWidget(const ControlTemplate& source, QWidget* parent) : QLabel(parent) {
  // The caption holds the icon's number as text: "12" loads icon 12, and text that is no number
  // gives 0.
  const QIcon icon = toQIcon(loadIcon(QString::fromStdString(source.caption).toInt()));
  if (!icon.isNull()) {
    setPixmap(icon.pixmap(32, 32));
  }
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QImage itemImage(const ListView& list, int index) {
  const ListViewWidget* view = widget(&list);
  const QTreeWidgetItem* item = view->topLevelItem(index);
  // An index outside the list yields no item, and an item may have no icon; both give a null
  // image, which the caller must expect.
  if (item == nullptr || item->icon(0).isNull()) {
    return {};
  }
  // The picture comes at the view's icon size, not necessarily at the size it was loaded with.
  return item->icon(0).pixmap(view->iconSize()).toImage();
}

}  // namespace qt

}  // namespace ui
