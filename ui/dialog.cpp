#include "ui/dialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <algorithm>

#include "ui/modal.h"

namespace ui {
namespace {

IconLoader gIconLoader = nullptr;
Application* gApplication = nullptr;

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

}  // namespace

void setIconLoader(IconLoader loader) {
  gIconLoader = loader;
}
QIcon loadIcon(int id) {
  return gIconLoader != nullptr ? gIconLoader(id) : QIcon();
}

// Data exchange.

void exchangeScrollPos(DataExchange& exchange, int id, int& value) {
  auto* bar = exchange.dialog.item<ScrollBar>(id);
  if (bar == nullptr) {
    return;
  }
  if (exchange.saveAndValidate) {
    value = bar->GetScrollPos();
  } else {
    bar->SetScrollPos(value);
  }
}

void exchangeSliderPos(DataExchange& exchange, int id, int& value) {
  auto* slider = exchange.dialog.item<Trackbar>(id);
  if (slider == nullptr) {
    return;
  }
  if (exchange.saveAndValidate) {
    value = slider->GetPos();
  } else {
    slider->SetPos(value);
  }
}

// System menu.

SystemMenu::SystemMenu(Dialog& owner) : owner_(owner), menu_(new QMenu(&owner)) {}
SystemMenu::~SystemMenu() = default;

void SystemMenu::AppendSeparator() {
  menu_->addSeparator();
}

void SystemMenu::AppendItem(unsigned id, const std::string& text) {
  QAction* action = menu_->addAction(QString::fromStdString(text));
  action->setData(id);
  QObject::connect(action, &QAction::triggered, menu_,
                   [this, id] { owner_.dispatchSysCommand(id, 0); });
}

// Dialog.

Dialog::Dialog(const DialogTemplate& dialogTemplate, Dialog* parent)
    : QDialog(parent), template_(dialogTemplate) {
  setWindowFlags(windowFlagsFor(dialogTemplate, parent != nullptr));
  setWindowTitle(QString::fromStdString(dialogTemplate.caption));
}

Dialog::~Dialog() = default;

void Dialog::requireMinimumSize(int id, int width, int height) {
  minimumSizes_.push_back({id, width, height});
}

bool Dialog::Create() {
  if (created_) {
    return false;
  }
  created_ = true;
  units_ = dialogUnitsFor(template_, font(), minimumSizes_);
  setFixedSize(units_.toPixelsX(template_.cx), units_.toPixelsY(template_.cy));
  for (const ControlTemplate& control : template_.controls) {
    createControl(control);
  }
  // Template order is tab order.
  QWidget* previous = nullptr;
  for (const auto& control : controls_) {
    QWidget* widget = control->widget();
    if (widget->focusPolicy() & Qt::TabFocus) {
      if (previous != nullptr) {
        setTabOrder(previous, widget);
      }
      previous = widget;
    }
  }
  if (template_.style & kSystemMenu) {
    systemMenu_ = std::make_unique<SystemMenu>(*this);
  }
  if (OnInitDialog()) {
    for (const auto& control : controls_) {
      QWidget* widget = control->widget();
      if ((widget->focusPolicy() & Qt::TabFocus) && !widget->isHidden() && widget->isEnabled()) {
        widget->setFocus(Qt::OtherFocusReason);
        break;
      }
    }
  }
  return true;
}

void Dialog::createControl(const ControlTemplate& control) {
  std::unique_ptr<Control> created;
  switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
      created = std::make_unique<PushButton>(*this, control);
      break;
    case ControlKind::HorizontalScrollBar:
      created = std::make_unique<ScrollBar>(*this, control, Qt::Horizontal);
      break;
    case ControlKind::VerticalScrollBar:
      created = std::make_unique<ScrollBar>(*this, control, Qt::Vertical);
      break;
    case ControlKind::Trackbar:
      created = std::make_unique<Trackbar>(*this, control);
      break;
    case ControlKind::ListView:
      created = std::make_unique<ListView>(*this, control);
      break;
    case ControlKind::StaticText:
      created = std::make_unique<StaticText>(*this, control);
      break;
    case ControlKind::EtchedFrame:
      created = std::make_unique<EtchedFrame>(*this, control);
      break;
    case ControlKind::Icon:
      created = std::make_unique<IconControl>(*this, control);
      break;
    case ControlKind::CheckBox:
      created = std::make_unique<CheckBox>(*this, control);
      break;
  }
  QWidget* widget = created->widget();
  widget->setGeometry(units_.toPixels(control.x, control.y, control.cx, control.cy));
  if (!(control.style & kTabStop)) {
    widget->setFocusPolicy(static_cast<Qt::FocusPolicy>(widget->focusPolicy() & ~Qt::TabFocus));
  }
  widget->setVisible(control.visible);
  controls_.push_back(std::move(created));
}

int Dialog::DoModal() {
  Create();
  setResult(0);
  return exec();
}

void Dialog::EndDialog(int result) {
  done(result);
}

Control* Dialog::GetDlgItem(int id) const {
  for (const auto& control : controls_) {
    if (control->GetDlgCtrlID() == id) {
      return control.get();
    }
  }
  return nullptr;
}

void Dialog::SetDlgItemText(int id, const std::string& text) {
  if (Control* control = GetDlgItem(id)) {
    control->SetWindowText(text);
  }
}

std::string Dialog::GetDlgItemText(int id) const {
  const Control* control = GetDlgItem(id);
  return control != nullptr ? control->GetWindowText() : std::string();
}

bool Dialog::UpdateData(bool saveAndValidate) {
  DataExchange exchange{*this, saveAndValidate};
  DoDataExchange(exchange);
  return true;
}

void Dialog::SetIcon(const QIcon& icon, bool big) {
  (big ? bigIcon_ : smallIcon_) = icon;
  // Qt keeps one icon per window and picks the size it needs from it.
  setWindowIcon(icon);
}

void Dialog::Invalidate(bool /*erase*/) {
  update();
}

void Dialog::UpdateWindow() {
  repaint();
}

int Dialog::MessageBox(const std::string& text, unsigned type) {
  return modalResponder().messageBox(this, text, applicationName(), type);
}

void Dialog::DoDataExchange(DataExchange& /*exchange*/) {}

bool Dialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void Dialog::OnOK() {
  UpdateData(true);
  EndDialog(IDOK);
}

void Dialog::OnCancel() {
  EndDialog(IDCANCEL);
}

void Dialog::OnSysCommand(unsigned id, long /*parameter*/) {
  switch (id & 0xFFF0U) {
    case SC_CLOSE:
      dispatchCommand(IDCANCEL);
      break;
    case SC_MINIMIZE:
      showMinimized();
      break;
    case SC_RESTORE:
      showNormal();
      break;
    default:
      break;
  }
}

const MessageEntry* Dialog::find(Event event, int id, int code) const {
  for (const MessageEntry& entry : GetMessageMap()) {
    if (entry.event == event && entry.id == id && entry.code == code) {
      return &entry;
    }
  }
  return nullptr;
}

void Dialog::dispatchCommand(int id) {
  if (const MessageEntry* entry = find(Event::Command, id, BN_CLICKED)) {
    (this->*std::get<CommandHandler>(entry->handler))();
  } else if (id == IDOK) {
    OnOK();
  } else if (id == IDCANCEL) {
    OnCancel();
  }
}

void Dialog::dispatchScroll(Qt::Orientation orientation, unsigned code, unsigned position,
                            Control* bar) {
  const Event event = orientation == Qt::Horizontal ? Event::HScroll : Event::VScroll;
  if (const MessageEntry* entry = find(event, 0, 0)) {
    (this->*std::get<ScrollHandler>(entry->handler))(code, position, bar);
  }
}

void Dialog::dispatchNotify(const Notify& notify) {
  if (const MessageEntry* entry = find(Event::Notify, notify.idFrom, notify.code)) {
    long result = 0;
    (this->*std::get<NotifyHandler>(entry->handler))(notify, &result);
  }
}

bool Dialog::dispatchKeyDown(int id, unsigned key, unsigned modifiers) {
  if (const MessageEntry* entry = find(Event::KeyDown, id, 0)) {
    return (this->*std::get<KeyHandler>(entry->handler))(key, modifiers);
  }
  return false;
}

void Dialog::dispatchSysCommand(unsigned id, long parameter) {
  if (const MessageEntry* entry = find(Event::SysCommand, 0, 0)) {
    (this->*std::get<SysCommandHandler>(entry->handler))(id, parameter);
  } else {
    OnSysCommand(id, parameter);
  }
}

QIcon Dialog::queryDragIcon() {
  if (const MessageEntry* entry = find(Event::QueryDragIcon, 0, 0)) {
    return (this->*std::get<IconHandler>(entry->handler))();
  }
  return smallIcon_;
}

void Dialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // Whatever device contexts painted belongs to the previous picture; the paint handler paints
  // it again, and the controls, drawn after their dialog, show the result.
  for (const auto& control : controls_) {
    control->clearPaintSurface();
  }
  painting_ = true;
  if (const MessageEntry* entry = find(Event::Paint, 0, 0)) {
    (this->*std::get<CommandHandler>(entry->handler))();
  } else {
    OnPaint();
  }
  painting_ = false;
}

namespace {

// The local files a drag carries; empty when it carries anything else.
std::vector<std::string> droppedFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr || !data->hasUrls()) {
    return paths;
  }
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) {
      return {};
    }
    paths.push_back(url.toLocalFile().toStdString());
  }
  return paths;
}

}  // namespace

void Dialog::dragEnterEvent(QDragEnterEvent* event) {
  if (!droppedFiles(event->mimeData()).empty()) {
    event->acceptProposedAction();
  }
}

void Dialog::dropEvent(QDropEvent* event) {
  const std::vector<std::string> paths = droppedFiles(event->mimeData());
  if (!paths.empty()) {
    event->acceptProposedAction();
    OnDropFiles(paths);
  }
}

void Dialog::contextMenuEvent(QContextMenuEvent* event) {
  if (systemMenu_ != nullptr && !systemMenu_->menu().isEmpty()) {
    systemMenu_->menu().exec(event->globalPos());
    return;
  }
  QDialog::contextMenuEvent(event);
}

// Escape and the close box arrive here, the default button's Enter as a click.
void Dialog::reject() {
  dispatchCommand(IDCANCEL);
}
void Dialog::accept() {
  dispatchCommand(IDOK);
}

// Application.

Application::Application() {
  gApplication = this;
}
Application::~Application() {
  if (gApplication == this) {
    gApplication = nullptr;
  }
}

Application* Application::current() {
  return gApplication;
}

int Application::Run() {
  if (!InitInstance()) {
    return 0;
  }
  return QApplication::exec();
}

}  // namespace ui
