#include "ui/controls.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <algorithm>

#include "ui/codes.h"
#include "ui/device_context.h"
#include "ui/dialog.h"

namespace ui {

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

Control::Control(Dialog& owner, const ControlTemplate& control)
    : owner_(owner), id_(control.id), text_(control.caption) {}

QImage& Control::paintSurface() {
  const QSize size = widget()->size();
  if (surface_.size() != size) {
    surface_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    surface_.fill(Qt::transparent);
  }
  surfaceUsed_ = true;
  return surface_;
}

void Control::clearPaintSurface() {
  if (surfaceUsed_) {
    surface_.fill(Qt::transparent);
    surfaceUsed_ = false;
  }
}

void Control::drawPaintSurface(QWidget* target) {
  if (surfaceUsed_) {
    QPainter painter(target);
    painter.drawImage(0, 0, surface_);
  }
}

// Push buttons.

PushButton::PushButton(Dialog& owner, const ControlTemplate& control)
    : QPushButton(QString::fromStdString(control.caption), &owner), Control(owner, control) {
  setAutoDefault(true);
  setDefault(control.kind == ControlKind::DefaultPushButton);
  connect(this, &QPushButton::clicked, this,
          [this] { this->owner().dispatchCommand(GetDlgCtrlID()); });
}

void PushButton::SetWindowText(const std::string& text) {
  setText(QString::fromStdString(text));
}
std::string PushButton::GetWindowText() const {
  return text().toStdString();
}

// Check boxes.

CheckBox::CheckBox(Dialog& owner, const ControlTemplate& control)
    : QCheckBox(QString::fromStdString(control.caption), &owner), Control(owner, control) {
  connect(this, &QCheckBox::clicked, this,
          [this] { this->owner().dispatchCommand(GetDlgCtrlID()); });
}

void CheckBox::SetWindowText(const std::string& text) {
  setText(QString::fromStdString(text));
}
std::string CheckBox::GetWindowText() const {
  return text().toStdString();
}

int CheckBox::GetCheck() const {
  return isChecked() ? BST_CHECKED : BST_UNCHECKED;
}
void CheckBox::SetCheck(int state) {
  setChecked(state == BST_CHECKED);
}

// Scroll bars.

ScrollBar::ScrollBar(Dialog& owner, const ControlTemplate& control, Qt::Orientation orientation)
    : QScrollBar(orientation, &owner), Control(owner, control) {
  setFocusPolicy(Qt::NoFocus);
  SetScrollInfo(info_, false);
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { onAction(action); });
}

void ScrollBar::SetScrollInfo(const ScrollInfo& info, bool /*redraw*/) {
  info_ = info;
  const QSignalBlocker blocker(this);
  setRange(info_.nMin, std::max(info_.nMin, GetScrollLimit()));
  setPageStep(static_cast<int>(std::max(1U, info_.nPage)));
  setSingleStep(1);
  SetScrollPos(info_.nPos);
}

int ScrollBar::SetScrollPos(int position, bool /*redraw*/) {
  const int previous = info_.nPos;
  info_.nPos = std::clamp(position, info_.nMin, std::max(info_.nMin, GetScrollLimit()));
  setValue(info_.nPos);
  setSliderPosition(info_.nPos);
  return previous;
}

void ScrollBar::GetScrollRange(int* minimum, int* maximum) const {
  *minimum = info_.nMin;
  *maximum = info_.nMax;
}

int ScrollBar::GetScrollLimit() const {
  // The thumb covers a page, so the last position is where the page ends at the maximum.
  return info_.nPage > 0 ? info_.nMax - static_cast<int>(info_.nPage) + 1 : info_.nMax;
}

QRect ScrollBar::partRect(QStyle::SubControl part) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
}

void ScrollBar::onAction(int action) {
  const int requested = sliderPosition();
  // Undo the move Qt has already made: only the dialog's SetScrollPos moves the thumb.
  setSliderPosition(info_.nPos);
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
      trackPosition_ = requested;
      report(SB_THUMBTRACK, requested);
      break;
    default:
      break;
  }
}

void ScrollBar::report(unsigned code, int position) {
  owner().dispatchScroll(orientation(), code, static_cast<unsigned>(position), this);
}

void ScrollBar::mousePressEvent(QMouseEvent* event) {
  tracking_ = false;
  QScrollBar::mousePressEvent(event);
}

void ScrollBar::mouseReleaseEvent(QMouseEvent* event) {
  const bool wasTracking = tracking_ || isSliderDown();
  QScrollBar::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) {
    return;
  }
  if (wasTracking) {
    tracking_ = false;
    report(SB_THUMBPOSITION, trackPosition_);
  }
  report(SB_ENDSCROLL, 0);
}

void ScrollBar::keyPressEvent(QKeyEvent* event) {
  QScrollBar::keyPressEvent(event);
  if (event->isAccepted()) {
    report(SB_ENDSCROLL, 0);
  }
}

// Trackbar.

Trackbar::Trackbar(Dialog& owner, const ControlTemplate& control)
    : QSlider(Qt::Horizontal, &owner), Control(owner, control) {
  setTickPosition(QSlider::NoTicks);
  setFocusPolicy((control.style & kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { onAction(action); });
}

void Trackbar::SetRange(int minimum, int maximum, bool /*redraw*/) {
  setRange(minimum, maximum);
}

QRect Trackbar::partRect(QStyle::SubControl part) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_Slider, &option, part, this);
}

void Trackbar::onAction(int action) {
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
  owner().dispatchScroll(Qt::Horizontal, code, static_cast<unsigned>(sliderPosition()), this);
}

void Trackbar::mousePressEvent(QMouseEvent* event) {
  captured_ = event->button() == Qt::LeftButton;
  tracking_ = false;
  QSlider::mousePressEvent(event);
}

void Trackbar::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (!captured_ || event->button() != Qt::LeftButton) {
    return;
  }
  if (tracking_) {
    tracking_ = false;
    owner().dispatchScroll(Qt::Horizontal, TB_THUMBPOSITION, static_cast<unsigned>(value()), this);
  }
  owner().dispatchScroll(Qt::Horizontal, TB_ENDTRACK, 0, this);
  captured_ = false;
  owner().dispatchNotify({.idFrom = GetDlgCtrlID(), .code = NM_RELEASEDCAPTURE});
}

// A keyboard move ends when the key is let go, as the platform's trackbar reports it; a held key
// repeats its step without ending the move.
void Trackbar::keyReleaseEvent(QKeyEvent* event) {
  QSlider::keyReleaseEvent(event);
  if (!event->isAutoRepeat() && !captured_) {
    owner().dispatchScroll(Qt::Horizontal, TB_ENDTRACK, 0, this);
  }
}

void Trackbar::wheelEvent(QWheelEvent* event) {
  const int before = value();
  QSlider::wheelEvent(event);
  if (value() != before && !captured_) {
    owner().dispatchScroll(Qt::Horizontal, TB_ENDTRACK, 0, this);
  }
}

// List view.

ListView::ListView(Dialog& owner, const ControlTemplate& control)
    : QTreeWidget(&owner), Control(owner, control) {
  setColumnCount(0);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSortingEnabled(false);
  setAllColumnsShowFocus(true);
  setSelectionMode((control.style & kMultipleSelection) ? QAbstractItemView::ExtendedSelection
                                                        : QAbstractItemView::SingleSelection);
  setFrameShape((control.style & kBorder) ? QFrame::StyledPanel : QFrame::NoFrame);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            onSelectionChanged(selected, deselected);
          });
}

int ListView::InsertColumn(int column, const std::string& heading, int format, int width) {
  if (column < 0) {
    return -1;
  }
  column = std::min(column, columns_);
  QStringList headings;
  for (int i = 0; i < columns_; ++i) {
    headings << headerItem()->text(i);
  }
  headings.insert(column, QString::fromStdString(heading));
  ++columns_;
  setColumnCount(columns_);
  setHeaderLabels(headings);
  headerItem()->setTextAlignment(column, format == LVCFMT_LEFT ? Qt::AlignLeft | Qt::AlignVCenter
                                                               : Qt::AlignRight | Qt::AlignVCenter);
  setColumnWidth(column, width);
  return column;
}

bool ListView::DeleteColumn(int column) {
  if (column < 0 || column >= columns_) {
    return false;
  }
  QStringList headings;
  for (int i = 0; i < columns_; ++i) {
    if (i != column) {
      headings << headerItem()->text(i);
    }
  }
  --columns_;
  setColumnCount(columns_);
  setHeaderLabels(headings);
  return true;
}

std::string ListView::GetColumnHeading(int column) const {
  if (column < 0 || column >= columns_) {
    return {};
  }
  return headerItem()->text(column).toStdString();
}

int ListView::InsertItem(int index, const std::string& text) {
  if (index < 0) {
    return -1;
  }
  index = std::min(index, topLevelItemCount());
  auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(text)});
  quiet_ = true;
  insertTopLevelItem(index, item);
  quiet_ = false;
  return index;
}

bool ListView::DeleteItem(int index) {
  if (index < 0 || index >= topLevelItemCount()) {
    return false;
  }
  quiet_ = true;
  delete takeTopLevelItem(index);
  quiet_ = false;
  return true;
}

bool ListView::DeleteAllItems() {
  quiet_ = true;
  clear();
  quiet_ = false;
  return true;
}

std::string ListView::GetItemText(int index, int subItem) const {
  const QTreeWidgetItem* item = topLevelItem(index);
  return item != nullptr ? item->text(subItem).toStdString() : std::string();
}

bool ListView::SetItemText(int index, int subItem, const std::string& text) {
  QTreeWidgetItem* item = topLevelItem(index);
  if (item == nullptr || subItem < 0 || subItem >= columns_) {
    return false;
  }
  item->setText(subItem, QString::fromStdString(text));
  return true;
}

void ListView::SetImageSize(int size) {
  setIconSize(QSize(size, size));
}

bool ListView::SetItemImage(int index, const ToolkitBitmap& picture) {
  QTreeWidgetItem* item = topLevelItem(index);
  if (item == nullptr) {
    return false;
  }
  const QSize size = iconSize();
  QImage image = bitmapImage(picture).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // Centred on a square, so that every row's text starts at the same place.
  QImage square(size, QImage::Format_ARGB32_Premultiplied);
  square.fill(Qt::transparent);
  QPainter painter(&square);
  painter.drawImage((size.width() - image.width()) / 2, (size.height() - image.height()) / 2,
                    image);
  painter.end();
  item->setIcon(0, QIcon(QPixmap::fromImage(square)));
  return true;
}

QImage ListView::GetItemImage(int index) const {
  const QTreeWidgetItem* item = topLevelItem(index);
  if (item == nullptr || item->icon(0).isNull()) {
    return {};
  }
  return item->icon(0).pixmap(iconSize()).toImage();
}

int ListView::GetSelectedCount() const {
  return static_cast<int>(selectionModel()->selectedRows().size());
}

bool ListView::GetItemSelected(int index) const {
  const QTreeWidgetItem* item = topLevelItem(index);
  return item != nullptr && item->isSelected();
}

bool ListView::SetItemSelected(int index, bool selected) {
  QTreeWidgetItem* item = topLevelItem(index);
  if (item == nullptr) {
    return false;
  }
  item->setSelected(selected);
  return true;
}

void ListView::keyPressEvent(QKeyEvent* event) {
  if (const unsigned key = virtualKey(event->key()); key != 0) {
    owner().dispatchNotify({.idFrom = GetDlgCtrlID(), .code = LVN_KEYDOWN, .key = key});
  }
  QTreeWidget::keyPressEvent(event);
}

void ListView::onSelectionChanged(const QItemSelection& selected,
                                  const QItemSelection& deselected) {
  if (quiet_) {
    return;
  }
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
  for (int row : rowsOf(deselected)) {
    owner().dispatchNotify({.idFrom = GetDlgCtrlID(),
                            .code = LVN_ITEMCHANGED,
                            .item = row,
                            .oldState = LVIS_SELECTED,
                            .newState = 0,
                            .changed = LVIF_STATE});
  }
  for (int row : rowsOf(selected)) {
    owner().dispatchNotify({.idFrom = GetDlgCtrlID(),
                            .code = LVN_ITEMCHANGED,
                            .item = row,
                            .oldState = 0,
                            .newState = LVIS_SELECTED,
                            .changed = LVIF_STATE});
  }
}

// Static text, frame and icon.

StaticText::StaticText(Dialog& owner, const ControlTemplate& control)
    : QLabel(&owner), Control(owner, control) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setText(QString::fromStdString(control.caption));
}

void StaticText::SetWindowText(const std::string& text) {
  setText(QString::fromStdString(text));
}
std::string StaticText::GetWindowText() const {
  return text().toStdString();
}

void StaticText::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  drawPaintSurface(this);
}

EtchedFrame::EtchedFrame(Dialog& owner, const ControlTemplate& control)
    : QFrame(&owner), Control(owner, control) {
  // A box with a sunken shadow is Qt's etched line.
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Sunken);
  if (control.style & kTabStop) {
    setFocusPolicy(Qt::StrongFocus);
  }
}

void EtchedFrame::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (hasFocus()) {
    // Drawn first, so that what the dialog paints into the frame stays on top of it.
    // A dotted line in the highlight colour, which every style shows.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(2, 2, -3, -3));
  }
  drawPaintSurface(this);
}

void EtchedFrame::keyPressEvent(QKeyEvent* event) {
  unsigned modifiers = 0;
  if (event->modifiers() & Qt::ControlModifier) {
    modifiers |= MK_CONTROL;
  }
  if (event->modifiers() & Qt::ShiftModifier) {
    modifiers |= MK_SHIFT;
  }
  const unsigned key = virtualKey(event->key());
  if (key != 0 && owner().dispatchKeyDown(GetDlgCtrlID(), key, modifiers)) {
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

void EtchedFrame::mousePressEvent(QMouseEvent* event) {
  if (focusPolicy() & Qt::ClickFocus) {
    setFocus(Qt::MouseFocusReason);
  }
  QFrame::mousePressEvent(event);
}

IconControl::IconControl(Dialog& owner, const ControlTemplate& control)
    : QLabel(&owner), Control(owner, control) {
  const QIcon icon = loadIcon(QString::fromStdString(control.caption).toInt());
  if (!icon.isNull()) {
    setPixmap(icon.pixmap(32, 32));
  }
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

}  // namespace ui
