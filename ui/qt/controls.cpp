// The layer's controls over their Qt widgets (ui/qt/widgets.cpp): what the window code asks of
// each control, done on its widget.
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "ui/codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/qt/widgets.h"

namespace ui {
namespace {

// Each control's widget is a child of its dialog's.
QWidget* parentWidget(Dialog& owner) {
  return &owner.native();
}

}  // namespace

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
  return !native_->widget()->isHidden();
}
void Control::SetWindowText(const std::string& text) {
  text_ = text;
}
std::string Control::GetWindowText() const {
  return text_;
}
Rect Control::GetWindowRect() const {
  return qt::fromQRect(native_->widget()->geometry());
}

// Push buttons and check boxes.

PushButton::PushButton(Dialog& owner, const ControlTemplate& control) : Control(owner, control) {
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
  bar->setRange(info_.nMin, std::max(info_.nMin, GetScrollLimit()));
  bar->setPageStep(static_cast<int>(std::max(1U, info_.nPage)));
  bar->setSingleStep(1);
}

void ScrollBar::showPosition() {
  QScrollBar* bar = qt::widget(this);
  bar->setValue(info_.nPos);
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
  return view->width() - 2 * view->frameWidth() - (barShows ? bar->sizeHint().width() : 0);
}

int ListView::InsertItem(int index, const std::string& text) {
  qt::ListViewWidget* view = qt::widget(this);
  if (index < 0) {
    return -1;
  }
  index = std::min(index, view->topLevelItemCount());
  auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(text)});
  view->quiet = true;
  view->insertTopLevelItem(index, item);
  view->quiet = false;
  return index;
}

bool ListView::DeleteItem(int index) {
  qt::ListViewWidget* view = qt::widget(this);
  if (index < 0 || index >= view->topLevelItemCount()) {
    return false;
  }
  view->quiet = true;
  delete view->takeTopLevelItem(index);
  view->quiet = false;
  return true;
}

bool ListView::DeleteAllItems() {
  qt::ListViewWidget* view = qt::widget(this);
  view->quiet = true;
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
  const QSize size = view->iconSize();
  QImage image =
      qt::bitmapImage(picture).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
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
  QTreeWidgetItem* top = view->itemAt(QPoint(1, 1));
  return top != nullptr ? view->indexOfTopLevelItem(top) : 0;
}

int ListView::GetSelectedCount() const {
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
