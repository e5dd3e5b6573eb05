// What dialogs do the same on every backend: event tables, data exchange, the controls by id.
#include "ui/dialog.h"

#include "ui/modal.h"

namespace ui {
namespace {

// Stays null until setIconLoader runs; loadIcon then answers with an empty Icon.
IconLoader gIconLoader = nullptr;
Application* gApplication = nullptr;

}  // namespace

void setIconLoader(IconLoader loader) {
  gIconLoader = loader;
}
Icon loadIcon(int id) {
  return gIconLoader != nullptr ? gIconLoader(id) : Icon();
}

// Data exchange.

void exchangeScrollPos(DataExchange& exchange, int id, int& value) {
  // item() casts dynamically, so a control of another kind gives null just as a missing id does;
  // value is then left untouched in both directions.
  auto* bar = exchange.dialog.item<ScrollBar>(id);
  if (bar == nullptr) {
    return;
  }
  if (exchange.saveAndValidate) {
    value = bar->GetScrollPos();
  } else {
    // SetScrollPos clamps, so the bar's range has to be set before this runs. With nMin 0, nMax
    // 100 and nPage 10 the limit is 91: a value of 95 puts the bar at 91, and the next save writes
    // 91 back into value.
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

// Dialog.

void Dialog::requireMinimumSize(int id, int width, int height) {
  minimumSizes_.push_back({id, width, height});
}

bool Dialog::Create() {
  if (created_) {
    return false;
  }
  // Set before any window work, so a Create call made from within OnInitDialog returns false
  // instead of building the controls twice.
  created_ = true;
  createWindow();
  // The menu is made before OnInitDialog so that an override can already append its items through
  // GetSystemMenu.
  if (template_.style & kSystemMenu) {
    systemMenu_ = std::make_unique<SystemMenu>(*this);
  }
  // False means the override has placed the focus itself, which focusFirstControl would then take
  // away.
  if (OnInitDialog()) {
    focusFirstControl();
  }
  return true;
}

std::unique_ptr<Control> Dialog::createControl(const ControlTemplate& control) {
  switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
      return std::make_unique<PushButton>(*this, control);
    case ControlKind::HorizontalScrollBar:
      return std::make_unique<ScrollBar>(*this, control, true);
    case ControlKind::VerticalScrollBar:
      return std::make_unique<ScrollBar>(*this, control, false);
    case ControlKind::Trackbar:
      return std::make_unique<Trackbar>(*this, control);
    case ControlKind::ListView:
      return std::make_unique<ListView>(*this, control);
    case ControlKind::StaticText:
      return std::make_unique<StaticText>(*this, control);
    case ControlKind::EtchedFrame:
      return std::make_unique<EtchedFrame>(*this, control);
    case ControlKind::Icon:
      return std::make_unique<IconControl>(*this, control);
    case ControlKind::CheckBox:
      return std::make_unique<CheckBox>(*this, control);
  }
  // Reached only by a kind that has no case above; the caller still gets a control, not null.
  return std::make_unique<StaticText>(*this, control);
}

// A linear search in which the first control wins when ids repeat. The dialog keeps ownership of
// the result.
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

int Dialog::MessageBox(const std::string& text, unsigned type) {
  return modalResponder().messageBox(this, text, applicationName(), type);
}

void Dialog::DoDataExchange(DataExchange& /*exchange*/) {}

bool Dialog::OnInitDialog() {
  // Reaches the derived class's DoDataExchange, so an override that sets scroll ranges should do
  // so before calling this base version.
  UpdateData(false);
  return true;
}

void Dialog::OnOK() {
  // Copies the controls' values into the members first, so they are current when DoModal returns.
  UpdateData(true);
  EndDialog(IDOK);
}

void Dialog::OnCancel() {
  EndDialog(IDCANCEL);
}

// Event, id and code must all match, and the first such entry wins. The result points into the
// table behind the span, so GetMessageMap must return storage that outlives the call.
const MessageEntry* Dialog::find(Event event, int id, int code) const {
  for (const MessageEntry& entry : GetMessageMap()) {
    if (entry.event == event && entry.id == id && entry.code == code) {
      return &entry;
    }
  }
  return nullptr;
}

void Dialog::dispatchCommand(int id) {
  // A table entry for IDOK or IDCANCEL replaces OnOK or OnCancel; other ids without an entry are
  // ignored.
  if (const MessageEntry* entry = find(Event::Command, id, BN_CLICKED)) {
    (this->*std::get<CommandHandler>(entry->handler))();
  } else if (id == IDOK) {
    OnOK();
  } else if (id == IDCANCEL) {
    OnCancel();
  }
}

void Dialog::dispatchScroll(bool horizontal, unsigned code, unsigned position, Control* bar) {
  const Event event = horizontal ? Event::HScroll : Event::VScroll;
  // Scroll entries carry id 0, so one handler per direction serves all bars and tells them apart
  // by the bar pointer.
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
    // A table handler replaces this default entirely and must call OnSysCommand itself for the ids
    // it does not use.
    OnSysCommand(id, parameter);
  }
}

void Dialog::OnSysCommand(unsigned id, long /*parameter*/) {
  // Drops the low four bits, which a caller may fill: 0xF063 becomes 0xF060, SC_CLOSE.
  switch (id & 0xFFF0U) {
    case SC_CLOSE:
      // Closing takes the same route as the Cancel button, so a table entry or an OnCancel
      // override can keep the dialog open.
      dispatchCommand(IDCANCEL);
      break;
    case SC_MINIMIZE:
      setMinimized(true);
      break;
    case SC_RESTORE:
      setMinimized(false);
      break;
    default:
      break;
  }
}

void Dialog::dispatchPaint() {
  // While this is set, a DeviceContext that ends does not ask its control for another update.
  painting_ = true;
  if (const MessageEntry* entry = find(Event::Paint, 0, 0)) {
    (this->*std::get<CommandHandler>(entry->handler))();
  } else {
    OnPaint();
  }
  painting_ = false;
}

Icon Dialog::queryDragIcon() {
  if (const MessageEntry* entry = find(Event::QueryDragIcon, 0, 0)) {
    return (this->*std::get<IconHandler>(entry->handler))();
  }
  return smallIcon_;
}

// Application: the window system's part (Run) is the backend's.

Application::Application() {
  gApplication = this;
}
Application::~Application() {
  // Another Application constructed later may have taken the place; destroying this one must not
  // clear that pointer.
  if (gApplication == this) {
    gApplication = nullptr;
  }
}

Application* Application::current() {
  return gApplication;
}

}  // namespace ui
