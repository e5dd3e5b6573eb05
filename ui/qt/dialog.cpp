// Dialogs over QDialog: the window made from its template, its controls in place, and what the
// window code asks of it.
#include <QApplication>
#include <QMetaObject>
#include <QStyle>

#include "ui/dialog.h"
#include "ui/qt/widgets.h"

namespace ui {
namespace {

Qt::WindowFlags windowFlagsFor(const DialogTemplate& dialog, bool hasParent) {
  Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  // A box over an owner is a dialog; a main window is an ordinary window with a task-bar entry.
  flags |= (hasParent || (dialog.style & kModalFrame)) ? Qt::Dialog : Qt::Window;
  if (dialog.style & kSystemMenu) {
    flags |= Qt::WindowSystemMenuHint;
  }
  if (dialog.style & kMinimizeBox) {
    flags |= Qt::WindowMinimizeButtonHint;
  }
  return flags;
}

// The dialog font and the current style, measured for dialog units.
class QtCaptionMetrics : public CaptionMetrics {
 public:
  explicit QtCaptionMetrics(const QFont& font) : metrics_(font) {}
  int textWidth(std::string_view text) const override {
    return metrics_.horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }
  int lineHeight() const override { return metrics_.height(); }
  int buttonMargin() const override {
    const QStyle* style = QApplication::style();
    return style->pixelMetric(QStyle::PM_ButtonMargin) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
  }
  int checkBoxIndicator() const override {
    const QStyle* style = QApplication::style();
    return style->pixelMetric(QStyle::PM_IndicatorWidth) +
           style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
  }

 private:
  QFontMetrics metrics_;
};

}  // namespace

// System menu: Qt gives no portable access to the window system's own menu, so the items wait
// for the dialog's context menu.

void SystemMenu::AppendSeparator() {
  items_.push_back({});
}

void SystemMenu::AppendItem(unsigned id, const std::string& text) {
  items_.push_back({id, text});
}

// Dialog.

Dialog::Dialog(const DialogTemplate& dialogTemplate, Dialog* parent)
    : template_(dialogTemplate),
      parent_(parent),
      native_(
          std::make_unique<NativeDialog>(*this, parent != nullptr ? &parent->native() : nullptr)) {
  native_->setWindowFlags(windowFlagsFor(dialogTemplate, parent != nullptr));
  native_->setWindowTitle(QString::fromStdString(dialogTemplate.caption));
}

Dialog::~Dialog() {
  controls_.clear();
}

void Dialog::createWindow() {
  units_ = dialogUnitsFor(template_, QtCaptionMetrics(native_->font()), minimumSizes_);
  native_->setFixedSize(units_.toPixelsX(template_.cx), units_.toPixelsY(template_.cy));
  for (const ControlTemplate& control : template_.controls) {
    std::unique_ptr<Control> created = createControl(control);
    QWidget* widget = created->native().widget();
    widget->setGeometry(qt::toQRect(units_.toPixels(control.x, control.y, control.cx, control.cy)));
    if (!(control.style & kTabStop)) {
      widget->setFocusPolicy(static_cast<Qt::FocusPolicy>(widget->focusPolicy() & ~Qt::TabFocus));
    }
    widget->setVisible(control.visible);
    controls_.push_back(std::move(created));
  }
  // Template order is tab order.
  QWidget* previous = nullptr;
  for (const auto& control : controls_) {
    QWidget* widget = control->native().widget();
    if (widget->focusPolicy() & Qt::TabFocus) {
      if (previous != nullptr) {
        QWidget::setTabOrder(previous, widget);
      }
      previous = widget;
    }
  }
}

Control* Dialog::GetFocus() const {
  QWidget* focus = native_->focusWidget();
  for (const auto& control : controls_) {
    if (control->native().widget() == focus) {
      return control.get();
    }
  }
  return nullptr;
}

void Dialog::GotoDlgCtrl(Control& control) {
  control.native().widget()->setFocus(Qt::TabFocusReason);
}

void Dialog::focusFirstControl() {
  for (const auto& control : controls_) {
    QWidget* widget = control->native().widget();
    if ((widget->focusPolicy() & Qt::TabFocus) && !widget->isHidden() && widget->isEnabled()) {
      widget->setFocus(Qt::OtherFocusReason);
      break;
    }
  }
}

int Dialog::DoModal() {
  Create();
  native_->setResult(0);
  return native_->exec();
}

void Dialog::EndDialog(int result) {
  native_->done(result);
}

void Dialog::PostCall(std::function<void()> action) {
  Create();
  // A queued call runs in the window's thread, from whichever thread it was posted; bound to the
  // window, it goes with it when it was not run.
  QMetaObject::invokeMethod(native_.get(), std::move(action), Qt::QueuedConnection);
}

void Dialog::ShowBusyCursor(bool busy) {
  busyCursor_ = busy;
  // Set on the window, the shape shows over every control that has none of its own.
  if (busy) {
    native_->setCursor(Qt::BusyCursor);
  } else {
    native_->unsetCursor();
  }
}

void Dialog::ShowWindow(bool show) {
  Create();
  native_->setVisible(show);
}

bool Dialog::IsWindowVisible() const {
  return native_->isVisible();
}

std::string Dialog::GetWindowText() const {
  return native_->windowTitle().toStdString();
}

void Dialog::SetIcon(const Icon& icon, bool big) {
  (big ? bigIcon_ : smallIcon_) = icon;
  // Qt keeps one icon per window and picks the size it needs from it.
  native_->setWindowIcon(qt::toQIcon(icon));
}

bool Dialog::IsIconic() const {
  return native_->isMinimized();
}

void Dialog::Invalidate(bool /*erase*/) {
  native_->update();
}

void Dialog::UpdateWindow() {
  native_->repaint();
}

void Dialog::DragAcceptFiles(bool accept) {
  native_->setAcceptDrops(accept);
}

void Dialog::setMinimized(bool minimized) {
  if (minimized) {
    native_->showMinimized();
  } else {
    native_->showNormal();
  }
}

}  // namespace ui
