// Dialogs built from a template, with an event table per dialog class that routes the events of
// the controls to member functions by (event, control id), the way the window code expects them.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "ui/codes.h"
#include "ui/controls.h"
#include "ui/dialog_template.h"
#include "ui/geometry.h"

namespace ui {

class Dialog;

// A notification from a control. item, the states and changed are filled by the list view.
struct Notify {
  int idFrom = 0;
  int code = 0;
  int item = -1;
  unsigned oldState = 0;
  unsigned newState = 0;
  unsigned changed = 0;
  unsigned key = 0;  // LVN_KEYDOWN: the virtual key pressed
};

enum class Event { Command, Notify, HScroll, VScroll, Paint, SysCommand, QueryDragIcon, KeyDown };

using CommandHandler = void (Dialog::*)();
using ScrollHandler = void (Dialog::*)(unsigned code, unsigned position, Control* bar);
using NotifyHandler = void (Dialog::*)(const Notify& notify, long* result);
using SysCommandHandler = void (Dialog::*)(unsigned id, long parameter);
using IconHandler = Icon (Dialog::*)();
// A key pressed in a control that takes the keyboard (see onKeyDown): the virtual key and the
// MK_ modifier bits; answers whether it used the key.
using KeyHandler = bool (Dialog::*)(unsigned key, unsigned modifiers);

struct MessageEntry {
  Event event;
  int id;    // control id; 0 where the event has no source control
  int code;  // BN_CLICKED for commands, the notification code for notifications
  std::variant<CommandHandler, ScrollHandler, NotifyHandler, SysCommandHandler, IconHandler,
               KeyHandler>
      handler;
};

// Entries of an event table, from members of a class derived from Dialog.
template <class D>
MessageEntry onCommand(int id, void (D::*handler)()) {
  return {Event::Command, id, BN_CLICKED, static_cast<CommandHandler>(handler)};
}
template <class D>
MessageEntry onNotify(int code, int id, void (D::*handler)(const Notify&, long*)) {
  return {Event::Notify, id, code, static_cast<NotifyHandler>(handler)};
}
template <class D>
MessageEntry onHScroll(void (D::*handler)(unsigned, unsigned, Control*)) {
  return {Event::HScroll, 0, 0, static_cast<ScrollHandler>(handler)};
}
template <class D>
MessageEntry onVScroll(void (D::*handler)(unsigned, unsigned, Control*)) {
  return {Event::VScroll, 0, 0, static_cast<ScrollHandler>(handler)};
}
template <class D>
MessageEntry onPaint(void (D::*handler)()) {
  return {Event::Paint, 0, 0, static_cast<CommandHandler>(handler)};
}
template <class D>
MessageEntry onSysCommand(void (D::*handler)(unsigned, long)) {
  return {Event::SysCommand, 0, 0, static_cast<SysCommandHandler>(handler)};
}
template <class D>
MessageEntry onQueryDragIcon(Icon (D::*handler)()) {
  return {Event::QueryDragIcon, 0, 0, static_cast<IconHandler>(handler)};
}
// Keys pressed while a frame control with a tab stop has the focus. Other controls handle their
// keys themselves.
template <class D>
MessageEntry onKeyDown(int id, bool (D::*handler)(unsigned, unsigned)) {
  return {Event::KeyDown, id, 0, static_cast<KeyHandler>(handler)};
}

// Moves values between member variables and controls: into the controls when the dialog is
// initialised, back out when saveAndValidate is set.
struct DataExchange {
  Dialog& dialog;
  bool saveAndValidate;
};
void exchangeScrollPos(DataExchange& exchange, int id, int& value);
void exchangeSliderPos(DataExchange& exchange, int id, int& value);

// The system menu of a dialog: where the window system gives the window one (Windows), the items
// go there; elsewhere they are offered in the dialog's context menu. Choosing one sends the
// dialog a system command with the item's id.
class SystemMenu {
 public:
  struct Item {
    unsigned id = 0;  // 0 for a separator
    std::string text;
    bool separator() const { return id == 0 && text.empty(); }
  };

  explicit SystemMenu(Dialog& owner) : owner_(owner) {}
  void AppendSeparator();
  void AppendItem(unsigned id, const std::string& text);
  // The items the program added, in order.
  const std::vector<Item>& items() const { return items_; }

 private:
  Dialog& owner_;
  std::vector<Item> items_;
};

class NativeDialog;  // the backend's window of a dialog

class Dialog {
 public:
  Dialog(const DialogTemplate& dialogTemplate, Dialog* parent);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Creates the window and its controls and initialises it without showing it; DoModal does
  // this first when it has not happened yet. Returns false when it was done before.
  bool Create();
  // Shows the dialog and returns when EndDialog ends it, with the value given there.
  int DoModal();
  void EndDialog(int result);
  // Runs action from the window's event loop once the loop reaches it, after what is already
  // waiting there: called before DoModal, it runs inside the modal run, with the window up.
  // Creates the window first when that has not happened yet. Once the window exists, any thread
  // may post, as long as the dialog lives until the call returns: that is how work done on
  // another thread hands its result to the window. An action still waiting when the dialog goes
  // never runs.
  void PostCall(std::function<void()> action);
  // The pointer over the window shows that work goes on in the background (an arrow with an
  // hourglass) while busy, and its own shape again after; the window answers all the while.
  void ShowBusyCursor(bool busy);
  bool busyCursorShown() const { return busyCursor_; }
  // Shows or hides the window without a modal run (a window that is only looked at), creating
  // it first when that has not happened yet.
  void ShowWindow(bool show);
  bool IsWindowVisible() const;
  std::string GetWindowText() const;

  Control* GetDlgItem(int id) const;
  template <class T>
  T* item(int id) const {
    return dynamic_cast<T*>(GetDlgItem(id));
  }
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
  void SetDlgItemText(int id, const std::string& text);
  std::string GetDlgItemText(int id) const;
  bool UpdateData(bool saveAndValidate);

  // The system menu, or null when the template asks for none.
  SystemMenu* GetSystemMenu() { return systemMenu_.get(); }
  void SetIcon(const Icon& icon, bool big);
  Icon GetIcon(bool big) const { return big ? bigIcon_ : smallIcon_; }
  bool IsIconic() const;
  void Invalidate(bool erase = true);
  // Paints what is invalid at once, before returning.
  void UpdateWindow();
  // The control with the keyboard focus, or null.
  Control* GetFocus() const;
  // Gives a control the keyboard focus as Tab would (on Windows the default button follows it).
  void GotoDlgCtrl(Control& control);
  // Shows a message box over this dialog, titled with the application name; returns the
  // button chosen.
  int MessageBox(const std::string& text, unsigned type = MB_OK | MB_ICONEXCLAMATION);

  const DialogTemplate& dialogTemplate() const { return template_; }
  const DialogUnits& units() const { return units_; }
  bool painting() const { return painting_; }
  Dialog* parent() const { return parent_; }
  NativeDialog& native() const { return *native_; }

  // Entry points for the controls and the window system.
  void dispatchCommand(int id);
  void dispatchScroll(bool horizontal, unsigned code, unsigned position, Control* bar);
  void dispatchNotify(const Notify& notify);
  void dispatchSysCommand(unsigned id, long parameter);
  // Whether the handler of the control's keys used the key.
  bool dispatchKeyDown(int id, unsigned key, unsigned modifiers);
  void dispatchPaint();
  Icon queryDragIcon();

  // Lets files be dropped on the window; each drop of local files reaches OnDropFiles.
  void DragAcceptFiles(bool accept = true);
  virtual void OnDropFiles(const std::vector<std::string>& /*paths*/) {}

  // Controls that must hold a picture of at least this size; consulted by Create.
  void requireMinimumSize(int id, int width, int height);

 protected:
  virtual std::span<const MessageEntry> GetMessageMap() const { return {}; }
  virtual void DoDataExchange(DataExchange& exchange);
  // Runs the data exchange into the controls. Return true to let the first control that takes
  // the focus have it.
  virtual bool OnInitDialog();
  // The OK and Cancel commands end the dialog unless a derived class says otherwise.
  virtual void OnOK();
  virtual void OnCancel();

  // Default handling, for handlers that pass events on.
  void OnPaint() {}
  void OnHScroll(unsigned, unsigned, Control*) {}
  void OnVScroll(unsigned, unsigned, Control*) {}
  void OnSysCommand(unsigned id, long parameter);

 private:
  // The backend lays the dialog out again when the display's scale changes.
  friend class NativeDialog;

  const MessageEntry* find(Event event, int id, int code) const;
  std::unique_ptr<Control> createControl(const ControlTemplate& control);
  // The backend's part of Create: size, controls in place, tab order; then the focus after
  // OnInitDialog.
  void createWindow();
  void focusFirstControl();
  // The backend's minimize (true) and restore (false) of the window, for the system commands.
  void setMinimized(bool minimized);

  const DialogTemplate& template_;
  Dialog* parent_;
  DialogUnits units_{1.5, 1.625};
  std::vector<MinimumPixelSize> minimumSizes_;
  // Declared before the controls, so that the controls' windows go first.
  std::unique_ptr<NativeDialog> native_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::unique_ptr<SystemMenu> systemMenu_;
  Icon bigIcon_;
  Icon smallIcon_;
  bool created_ = false;
  bool painting_ = false;
  bool busyCursor_ = false;
};

// The icon resource an icon control shows; set by the program before building such a dialog.
using IconLoader = Icon (*)(int id);
void setIconLoader(IconLoader loader);
Icon loadIcon(int id);

// The program object: InitInstance does the work; returning false ends the program without
// running an event loop.
class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  virtual bool InitInstance() { return false; }
  // Starts the window system with the program's command line (which it may shorten by the
  // options it takes for itself), runs InitInstance and, when that returns true, the event
  // loop; returns the exit status.
  int Run(int& argc, char** argv);
  static Application* current();

  Dialog* m_pMainWnd = nullptr;
  // The command line without the program's name and the window system's own options; set by Run
  // before InitInstance.
  std::vector<std::string> arguments;
};

}  // namespace ui
