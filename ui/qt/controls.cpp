// The controls over Qt widgets.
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
  // A widget of 100 by 80 at a ratio of 1.5 gets a surface of 150 by 120 pixels.
  const QSize size = widget()->size() * ratio;
  // The surface is kept between calls, so successive paintings add up until clearPaintSurface. A
  // change of size or ratio starts an empty one, and what was painted before is lost and has to be
  // painted again.
  if (surface_.size() != size || surface_.devicePixelRatio() != ratio) {
    surface_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, a painter on the surface works in the widget's own coordinates, and
    // drawPaintSurface can place the image at 0, 0 without scaling it.
    surface_.setDevicePixelRatio(ratio);
    surface_.fill(Qt::transparent);
  }
  // Set on the mere request for the surface, since what the caller then paints isn't seen here.
  // Without it drawPaintSurface would show nothing.
  surfaceUsed_ = true;
  return surface_;
}

void NativeControl::clearPaintSurface() {
  if (surfaceUsed_) {
    surface_.fill(Qt::transparent);
    surfaceUsed_ = false;
  }
}

void NativeControl::drawPaintSurface(QWidget* target) {
  if (surfaceUsed_) {
    QPainter painter(target);
    painter.drawImage(0, 0, surface_);
  }
}

namespace qt {

// Gives 0 for a key that has no code here. The callers take 0 as "not reported" and leave such a
// key to Qt, so a key the dialog should hear of needs a case in this table.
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

namespace {

QWidget* parentWidget(Dialog& owner) {
  return &owner.native();
}

}  // namespace

// Push buttons.

PushButtonWidget::PushButtonWidget(PushButton& control, const ControlTemplate& source,
                                   QWidget* parent)
    : QPushButton(QString::fromStdString(source.caption), parent) {
  // In a QDialog, an auto-default button becomes the default one while it has the focus, so
  // IsDefault can change as the focus moves.
  setAutoDefault(true);
  setDefault(source.kind == ControlKind::DefaultPushButton);
  connect(this, &QPushButton::clicked, this,
          [&control] { control.owner().dispatchCommand(control.GetDlgCtrlID()); });
}

// Check boxes.

CheckBoxWidget::CheckBoxWidget(CheckBox& control, const ControlTemplate& source, QWidget* parent)
    : QCheckBox(QString::fromStdString(source.caption), parent) {
  // clicked comes from the user's click and not from setChecked, so SetCheck sends the dialog no
  // command. The box already has its new state when the command arrives, and GetCheck returns it.
  connect(this, &QCheckBox::clicked, this,
          [&control] { control.owner().dispatchCommand(control.GetDlgCtrlID()); });
}

// Scroll bars.

ScrollBarWidget::ScrollBarWidget(ScrollBar& control, QWidget* parent)
    : QScrollBar(control.IsHorizontal() ? Qt::Horizontal : Qt::Vertical, parent),
      control_(control) {
  // Using the bar leaves the focus with the control that had it.
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { onAction(action); });
}

// Asks the style where it draws a part, such as the thumb, for the bar's present range and
// position. The result is in the widget's own coordinates.
QRect ScrollBarWidget::partRect(QStyle::SubControl part) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
}

void ScrollBarWidget::onAction(int action) {
  // Has to be read before the move is undone, as it is the only record of where the user dragged
  // the thumb. With the thumb at 10, a step to the right arrives here as 11; the bar goes back to
  // 10 and the dialog hears SB_LINERIGHT.
  const int requested = sliderPosition();
  // Undo the move Qt has already made: only the dialog's SetScrollPos moves the thumb.
  setSliderPosition(control_.GetScrollPos());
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
      // The drag goes on until the button is released, so its last position is kept for the
      // SB_THUMBPOSITION that mouseReleaseEvent sends.
      tracking_ = true;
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
  // Forgets an earlier thumb move, so that a click on an arrow isn't taken for the end of a drag.
  tracking_ = false;
  QScrollBar::mousePressEvent(event);
}

void ScrollBarWidget::mouseReleaseEvent(QMouseEvent* event) {
  const bool wasTracking = tracking_ || isSliderDown();
  QScrollBar::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) {
    return;
  }
  if (wasTracking) {
    tracking_ = false;
    report(SB_THUMBPOSITION, trackPosition_);
  }
  // Comes last, after any final thumb position, so that the dialog can take it as the end of the
  // whole action.
  report(SB_ENDSCROLL, 0);
}

void ScrollBarWidget::keyPressEvent(QKeyEvent* event) {
  QScrollBar::keyPressEvent(event);
  // QAbstractSlider ignores the keys it has no use for, so only a key the bar acted on ends a
  // scroll.
  if (event->isAccepted()) {
    report(SB_ENDSCROLL, 0);
  }
}

// Trackbar.

TrackbarWidget::TrackbarWidget(Trackbar& control, const ControlTemplate& source, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), control_(control) {
  setTickPosition(QSlider::NoTicks);
  // Without kTabStop the trackbar is left out of the tab order but can still take the focus by a
  // click.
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
  // Unlike the scroll bar, the trackbar keeps Qt's move. Qt sends this signal when the slider
  // position has changed but value() has not, so the new position is passed along; GetPos still
  // gives the old one during this report.
  report(code, sliderPosition());
}

void TrackbarWidget::mousePressEvent(QMouseEvent* event) {
  // Taken before the base class handles the press, because that can already move the slider and
  // report to the dialog, which may ask HasCapture.
  captured_ = event->button() == Qt::LeftButton;
  // A turn of the wheel also arrives as a SliderMove and leaves this set. Were it not cleared, a
  // later plain click would report a thumb position.
  tracking_ = false;
  QSlider::mousePressEvent(event);
}

void TrackbarWidget::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (!captured_ || event->button() != Qt::LeftButton) {
    return;
  }
  // Only a drag has a final thumb position to report. A click beside the thumb has sent its page
  // code already and goes straight to TB_ENDTRACK.
  if (tracking_) {
    tracking_ = false;
    report(TB_THUMBPOSITION, value());
  }
  report(TB_ENDTRACK, 0);
  // Cleared only after the track reports, so HasCapture is true while the dialog handles them and
  // false once it gets NM_RELEASEDCAPTURE.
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
  // The wheel has no release to wait for, so each turn that changes the value is a finished move.
  // At the end of the range nothing changes and nothing is sent; during a drag the mouse release
  // ends the move instead.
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
  // Every change of selection comes through here, by mouse, by keyboard or from SetItemSelected;
  // the quiet flag is what holds back the notifications.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            onSelectionChanged(selected, deselected);
          });
}

void ListViewWidget::keyPressEvent(QKeyEvent* event) {
  if (const unsigned key = virtualKey(event->key()); key != 0) {
    // Sent before the base class acts on the key, so the dialog still sees the selection as it was
    // before an arrow key moves it.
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
  if (quiet) {
    return;
  }
  // Selections list cells, not rows: a selected row of a list with three columns gives three
  // indexes. Sorting brings equal rows together for unique, so the dialog gets one notification
  // for each row, in ascending order.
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
  // Deselected rows are reported first. When the selection moves from row 2 to row 5, the dialog
  // hears that 2 was left and then that 5 was chosen.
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
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setText(QString::fromStdString(source.caption));
}

void StaticTextWidget::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  // After the label's own painting, so that what the dialog painted lies over the text.
  drawPaintSurface(this);
}

EtchedFrameWidget::EtchedFrameWidget(EtchedFrame& control, const ControlTemplate& source,
                                     QWidget* parent)
    : QFrame(parent), control_(control) {
  // A box with a sunken shadow is Qt's etched line.
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Sunken);
  // A frame without kTabStop keeps QFrame's default of taking no focus, and so gets no keys to
  // pass on.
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
    // drawRect puts its right and bottom lines at the left edge plus the width and the top edge
    // plus the height. In a frame 100 pixels wide the lines stand at 2 and 97, which leaves two
    // pixels free on either side.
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
  // The dialog decides whether the key was used. A key it turns down, or one without a code, goes
  // on to QFrame, so that Qt can offer it to the parent widget.
  if (key != 0 && control_.owner().dispatchKeyDown(control_.GetDlgCtrlID(), key, modifiers)) {
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

void EtchedFrameWidget::mousePressEvent(QMouseEvent* event) {
  // StrongFocus contains the ClickFocus bit, so this holds for a frame with kTabStop, and a click
  // on any other frame leaves the focus alone.
  if (focusPolicy() & Qt::ClickFocus) {
    setFocus(Qt::MouseFocusReason);
  }
  QFrame::mousePressEvent(event);
}

IconWidget::IconWidget(const ControlTemplate& source, QWidget* parent) : QLabel(parent) {
  const QIcon icon = toQIcon(loadIcon(QString::fromStdString(source.caption).toInt()));
  // When there is no icon the label stays empty but keeps its place in the dialog.
  if (!icon.isNull()) {
    setPixmap(icon.pixmap(32, 32));
  }
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Gives a null image for a row that doesn't exist and for one without a picture. Otherwise it is
// the picture at the view's icon size, as SetItemImage left it, with the transparent margin.
QImage itemImage(const ListView& list, int index) {
  const ListViewWidget* view = widget(&list);
  const QTreeWidgetItem* item = view->topLevelItem(index);
  if (item == nullptr || item->icon(0).isNull()) {
    return {};
  }
  return item->icon(0).pixmap(view->iconSize()).toImage();
}

}  // namespace qt

using qt::parentWidget;

// What every control shares.

Control::Control(Dialog& owner, const ControlTemplate& control)
    : text_(control.caption), owner_(owner), id_(control.id) {}

Control::~Control() = default;

void Control::EnableWindow(bool enable) {
  native_->widget()->setEnabled(enable);
}
bool Control::IsWindowEnabled() const {
  return native_->widget()->isEnabled();
}
void Control::ShowWindow(bool show) {
  native_->widget()->setVisible(show);
}
bool Control::IsWindowVisible() const {
  // isHidden looks at the control's own flag, whereas isVisible would also be false as long as the
  // dialog itself isn't on screen.
  return !native_->widget()->isHidden();
}
void Control::SetWindowText(const std::string& text) {
  // Only stores the text. A control that shows its caption has to override this and GetWindowText
  // to pass the text to its widget.
  text_ = text;
}
std::string Control::GetWindowText() const {
  return text_;
}
Rect Control::GetWindowRect() const {
  // The rectangle is relative to the parent widget, not to the screen.
  return qt::fromQRect(native_->widget()->geometry());
}

// Push buttons and check boxes.

PushButton::PushButton(Dialog& owner, const ControlTemplate& control) : Control(owner, control) {
  // native_ owns the widget although it also has a Qt parent. The control must therefore be
  // destroyed before the parent, which would otherwise delete the widget as well; a child deleted
  // first takes itself off its parent's list.
  native_ = std::make_unique<qt::PushButtonWidget>(*this, control, parentWidget(owner));
}
void PushButton::SetWindowText(const std::string& text) {
  qt::widget(this)->setText(QString::fromStdString(text));
}
std::string PushButton::GetWindowText() const {
  return qt::widget(this)->text().toStdString();
}
bool PushButton::IsDefault() const {
  return qt::widget(this)->isDefault();
}

CheckBox::CheckBox(Dialog& owner, const ControlTemplate& control) : Control(owner, control) {
  native_ = std::make_unique<qt::CheckBoxWidget>(*this, control, parentWidget(owner));
}
void CheckBox::SetWindowText(const std::string& text) {
  qt::widget(this)->setText(QString::fromStdString(text));
}
std::string CheckBox::GetWindowText() const {
  return qt::widget(this)->text().toStdString();
}
int CheckBox::GetCheck() const {
  return qt::widget(this)->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}
void CheckBox::SetCheck(int state) {
  // Any state other than BST_CHECKED clears the box.
  qt::widget(this)->setChecked(state == BST_CHECKED);
}

// Scroll bars.

ScrollBar::ScrollBar(Dialog& owner, const ControlTemplate& control, bool horizontal)
    : Control(owner, control), horizontal_(horizontal) {
  native_ = std::make_unique<qt::ScrollBarWidget>(*this, parentWidget(owner));
  SetScrollInfo(info_, false);
}

void ScrollBar::showInfo() {
  QScrollBar* bar = qt::widget(this);
  const QSignalBlocker blocker(bar);
  // Qt's maximum is the last position the thumb can reach, so it takes the scroll limit and not
  // the end of the content. A limit below nMin gives a range of one position.
  bar->setRange(info_.nMin, std::max(info_.nMin, GetScrollLimit()));
  // nPage is unsigned and may be 0; Qt gets a page of at least 1, so that a page step still moves.
  bar->setPageStep(static_cast<int>(std::max(1U, info_.nPage)));
  bar->setSingleStep(1);
}

void ScrollBar::showPosition() {
  QScrollBar* bar = qt::widget(this);
  bar->setValue(info_.nPos);
  // After a handler of actionTriggered returns, Qt takes the slider position as the bar's value.
  // Both have to hold nPos, or the position the dialog set during a report would not last.
  bar->setSliderPosition(info_.nPos);
}

// Trackbar.

Trackbar::Trackbar(Dialog& owner, const ControlTemplate& control) : Control(owner, control) {
  native_ = std::make_unique<qt::TrackbarWidget>(*this, control, parentWidget(owner));
}
void Trackbar::SetRange(int minimum, int maximum, bool /*redraw*/) {
  qt::widget(this)->setRange(minimum, maximum);
}
int Trackbar::GetRangeMin() const {
  return qt::widget(this)->minimum();
}
int Trackbar::GetRangeMax() const {
  return qt::widget(this)->maximum();
}
void Trackbar::SetPos(int position) {
  // Sends the dialog no scroll report, since setValue triggers no slider action. Qt brings a
  // position outside the range to its nearer end: with a range of 0 to 100, 150 becomes 100. The
  // range therefore has to be set first.
  qt::widget(this)->setValue(position);
}
int Trackbar::GetPos() const {
  return qt::widget(this)->value();
}
int Trackbar::GetLineSize() const {
  return qt::widget(this)->singleStep();
}
int Trackbar::GetPageSize() const {
  return qt::widget(this)->pageStep();
}
bool Trackbar::HasCapture() const {
  return qt::widget(this)->captured();
}

// List view.

ListView::ListView(Dialog& owner, const ControlTemplate& control)
    : Control(owner, control), multipleSelection_((control.style & kMultipleSelection) != 0) {
  native_ = std::make_unique<qt::ListViewWidget>(*this, control, parentWidget(owner));
}

int ListView::InsertColumn(int column, const std::string& heading, int format, int width) {
  qt::ListViewWidget* view = qt::widget(this);
  if (column < 0) {
    return -1;
  }
  // A column past the end is appended. With two columns, 5 becomes 2, and the caller learns the
  // true place from the returned index.
  column = std::min(column, view->columns);
  QStringList headings;
  for (int i = 0; i < view->columns; ++i) {
    headings << view->headerItem()->text(i);
  }
  headings.insert(column, QString::fromStdString(heading));
  ++view->columns;
  view->setColumnCount(view->columns);
  view->setHeaderLabels(headings);
  view->headerItem()->setTextAlignment(column, format == LVCFMT_LEFT
                                                   ? Qt::AlignLeft | Qt::AlignVCenter
                                                   : Qt::AlignRight | Qt::AlignVCenter);
  view->setColumnWidth(column, width);
  return column;
}

bool ListView::DeleteColumn(int column) {
  qt::ListViewWidget* view = qt::widget(this);
  if (column < 0 || column >= view->columns) {
    return false;
  }
  // The remaining headings are collected before the count goes down, because Qt drops columns from
  // the right. Deleting the first of A, B and C would otherwise leave A and B instead of B and C.
  QStringList headings;
  for (int i = 0; i < view->columns; ++i) {
    if (i != column) {
      headings << view->headerItem()->text(i);
    }
  }
  --view->columns;
  view->setColumnCount(view->columns);
  view->setHeaderLabels(headings);
  return true;
}

int ListView::GetColumnCount() const {
  return qt::widget(this)->columns;
}

std::string ListView::GetColumnHeading(int column) const {
  const qt::ListViewWidget* view = qt::widget(this);
  if (column < 0 || column >= view->columns) {
    return {};
  }
  return view->headerItem()->text(column).toStdString();
}

int ListView::GetColumnWidth(int column) const {
  return qt::widget(this)->columnWidth(column);
}

bool ListView::SetColumnWidth(int column, int width) {
  qt::ListViewWidget* view = qt::widget(this);
  if (column < 0 || column >= view->columns) {
    return false;
  }
  view->setColumnWidth(column, width);
  return true;
}

void ListView::SetFillColumn(int column) {
  fillColumn_ = column;
  // The columns then fit, and the bar would only come and go as the vertical one does.
  qt::widget(this)->setHorizontalScrollBarPolicy(column >= 0 ? Qt::ScrollBarAlwaysOff
                                                             : Qt::ScrollBarAsNeeded);
  // Fits the column at once; from then on the widget calls this again when its size or the range
  // of its vertical bar changes.
  FitFillColumn();
}

int ListView::GetClientWidth() const {
  // The inside of the frame, less the vertical bar once its range shows there is more to scroll
  // to. The bar's range is set at once, whereas the scroll area shows the bar, and sizes its
  // viewport, only later, from a posted layout request.
  const qt::ListViewWidget* view = qt::widget(this);
  const QScrollBar* bar = view->verticalScrollBar();
  const bool barShows =
      view->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ||
      (view->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && bar->maximum() > bar->minimum());
  // With a view 200 pixels wide, a frame of 1 and a bar of 16, 182 pixels are left for the
  // columns.
  return view->width() - 2 * view->frameWidth() - (barShows ? bar->sizeHint().width() : 0);
}

int ListView::InsertItem(int index, const std::string& text) {
  qt::ListViewWidget* view = qt::widget(this);
  if (index < 0) {
    return -1;
  }
  // An index past the end appends: with three rows, 10 becomes 3, which is also what is returned.
  index = std::min(index, view->topLevelItemCount());
  auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(text)});
  view->quiet = true;
  // The view owns the item from here on, and DeleteItem or DeleteAllItems frees it.
  view->insertTopLevelItem(index, item);
  view->quiet = false;
  return index;
}

bool ListView::DeleteItem(int index) {
  qt::ListViewWidget* view = qt::widget(this);
  if (index < 0 || index >= view->topLevelItemCount()) {
    return false;
  }
  // Removing a selected row changes the selection, and quiet keeps that from reaching the dialog
  // as LVN_ITEMCHANGED. The flag is set back to false, not to its earlier value, so these sections
  // must not be nested.
  view->quiet = true;
  // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
  delete view->takeTopLevelItem(index);
  view->quiet = false;
  return true;
}

bool ListView::DeleteAllItems() {
  qt::ListViewWidget* view = qt::widget(this);
  view->quiet = true;
  // Takes away the rows and leaves the header, so the columns stay as they are.
  view->clear();
  view->quiet = false;
  return true;
}

int ListView::GetItemCount() const {
  return qt::widget(this)->topLevelItemCount();
}

std::string ListView::GetItemText(int index, int subItem) const {
  const QTreeWidgetItem* item = qt::widget(this)->topLevelItem(index);
  return item != nullptr ? item->text(subItem).toStdString() : std::string();
}

bool ListView::SetItemText(int index, int subItem, const std::string& text) {
  qt::ListViewWidget* view = qt::widget(this);
  QTreeWidgetItem* item = view->topLevelItem(index);
  // The row is checked by its item, the column by the count that InsertColumn and DeleteColumn
  // keep.
  if (item == nullptr || subItem < 0 || subItem >= view->columns) {
    return false;
  }
  item->setText(subItem, QString::fromStdString(text));
  return true;
}

void ListView::SetImageSize(int size) {
  imageSize_ = size;
  qt::widget(this)->setIconSize(QSize(size, size));
}

bool ListView::SetItemImage(int index, const ToolkitBitmap& picture) {
  qt::ListViewWidget* view = qt::widget(this);
  QTreeWidgetItem* item = view->topLevelItem(index);
  if (item == nullptr) {
    return false;
  }
  // The picture is made for the icon size in force now, so SetImageSize has to be called first. A
  // later change of size doesn't redraw the pictures already set.
  const QSize size = view->iconSize();
  QImage image =
      qt::bitmapImage(picture).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // Centred on a square, so that every row's text starts at the same place.
  QImage square(size, QImage::Format_ARGB32_Premultiplied);
  square.fill(Qt::transparent);
  QPainter painter(&square);
  // With an icon size of 32, a picture of 64 by 48 is scaled to 32 by 24 and gets 4 transparent
  // rows above and below.
  painter.drawImage((size.width() - image.width()) / 2, (size.height() - image.height()) / 2,
                    image);
  // Painting has to be finished before the image is turned into a pixmap.
  painter.end();
  item->setIcon(0, QIcon(QPixmap::fromImage(square)));
  return true;
}

bool ListView::EnsureVisible(int index) {
  qt::ListViewWidget* view = qt::widget(this);
  QTreeWidgetItem* item = view->topLevelItem(index);
  if (item == nullptr) {
    return false;
  }
  // The scroll range follows the items only once the view has laid them out.
  view->doItemsLayout();
  view->scrollToItem(item);
  return true;
}

int ListView::GetTopIndex() const {
  const qt::ListViewWidget* view = qt::widget(this);
  // A point just inside the corner of the viewport finds the first row in view, even one that is
  // partly scrolled away. An empty list has no item there and gives 0, the same as a list at its
  // top.
  QTreeWidgetItem* top = view->itemAt(QPoint(1, 1));
  return top != nullptr ? view->indexOfTopLevelItem(top) : 0;
}

int ListView::GetSelectedCount() const {
  // Counts rows and not cells, so the number of columns makes no difference.
  return static_cast<int>(qt::widget(this)->selectionModel()->selectedRows().size());
}

bool ListView::GetItemSelected(int index) const {
  const QTreeWidgetItem* item = qt::widget(this)->topLevelItem(index);
  return item != nullptr && item->isSelected();
}

bool ListView::SetItemSelected(int index, bool selected) {
  QTreeWidgetItem* item = qt::widget(this)->topLevelItem(index);
  if (item == nullptr) {
    return false;
  }
  // quiet isn't set here, so a real change reaches the dialog as LVN_ITEMCHANGED before this
  // returns, just like a click. A handler that selects rows itself has to allow for being called
  // again.
  item->setSelected(selected);
  return true;
}

// Static text, frame and icon.

StaticText::StaticText(Dialog& owner, const ControlTemplate& control) : Control(owner, control) {
  native_ = std::make_unique<qt::StaticTextWidget>(control, parentWidget(owner));
}
void StaticText::SetWindowText(const std::string& text) {
  static_cast<qt::StaticTextWidget&>(*native_).setText(QString::fromStdString(text));
}
std::string StaticText::GetWindowText() const {
  return static_cast<const qt::StaticTextWidget&>(*native_).text().toStdString();
}

EtchedFrame::EtchedFrame(Dialog& owner, const ControlTemplate& control) : Control(owner, control) {
  native_ = std::make_unique<qt::EtchedFrameWidget>(*this, control, parentWidget(owner));
}

IconControl::IconControl(Dialog& owner, const ControlTemplate& control) : Control(owner, control) {
  native_ = std::make_unique<qt::IconWidget>(control, parentWidget(owner));
}

}  // namespace ui
