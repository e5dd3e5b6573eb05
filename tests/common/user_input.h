// Drives the dialog layer's windows the way a user does (mouse, keys, dropped files, the close
// box) and reads back what the screen shows, on whichever backend the layer was built with: Qt
// widgets on Linux, Win32 windows under Wine. Each call returns once the window system has handled
// the input, so a test reads the result on the next line.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/toolkit.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace testing_support {

// A point in a control's or a window's own pixels.
struct Point {
  int x = 0;
  int y = 0;
};

// The middle of a control.
inline Point centre(const ui::Control& control) {
  const ui::Rect rect = control.GetWindowRect();
  return {rect.w / 2, rect.h / 2};
}

// The parts of a scroll bar; a trackbar has a thumb only.
enum class BarPart { LineBack, LineForward, PageBack, PageForward, Thumb };
Point partCentre(const ui::Control& bar, BarPart part);

// The left button: pressed, moved with the button held, let go.
void mousePress(const ui::Control& control, Point at);
void mouseMove(const ui::Control& control, Point to);
void mouseRelease(const ui::Control& control, Point at);
void click(const ui::Control& control, Point at);
inline void click(const ui::Control& control) {
  click(control, centre(control));
}
void drag(const ui::Control& control, Point from, Point to);
// One notch of the mouse wheel away from the user, over the control.
void wheelUp(const ui::Control& control);
// The scroll bar's thumb held at a position, as while dragging it.
void moveThumb(const ui::ScrollBar& bar, int position);

enum class Key {
  Return,
  Escape,
  Delete,
  Home,
  End,
  Left,
  Right,
  PageUp,
  Plus,
  Minus,
  A,
  C,
  K,
  R,
  T
};
enum Modifier : unsigned { kNoModifier = 0, kControl = 1, kAlt = 2 };
// A key pressed and let go on a control (which takes the focus first) or on the window where its
// focus is.
void pressKey(const ui::Control& control, Key key, unsigned modifiers = kNoModifier);
void pressKey(const ui::Dialog& window, Key key, unsigned modifiers = kNoModifier);

void setFocus(const ui::Control& control);
// The control with the keyboard focus, or null.
const ui::Control* focusedControl(const ui::Dialog& window);
// The ids of the controls Tab visits, starting at the first.
std::vector<int> tabOrder(const ui::Dialog& window);
// Makes the window the one in front that takes the keyboard; false if the system refused.
bool activate(const ui::Dialog& window);

// The close box of the title bar.
void clickCloseBox(const ui::Dialog& window);
// Files dropped on the window, as from a file manager.
void dropFiles(const ui::Dialog& window, const std::vector<std::string>& files);
bool acceptsDroppedFiles(const ui::Dialog& window);
// The result the window's last run ended with (EndDialog's argument).
int endResult(const ui::Dialog& window);

struct Frame {
  bool resizable = false;
  bool minimizeBox = false;
  bool maximizeBox = false;
};
Frame frameOf(const ui::Dialog& window);
bool selectsSeveral(const ui::ListView& list);

// What the window's inside shows, 32 bits a pixel (blue, green, red, unused).
ToolkitBitmap grabWindow(const ui::Dialog& window);
// The picture a list row shows, 32 bits a pixel; empty when it has none.
ToolkitBitmap rowPicture(const ui::ListView& list, int index);

// Handles whatever input and painting is waiting.
void processEvents();
// Handles input and painting as they come, for this long.
void wait(int milliseconds);

// Whether the Win32 windows are Wine's, whose controls lack a few behaviours of Windows'.
bool underWine();

// Runs an action from the event loop after a delay, unless destroyed first.
class Later {
 public:
  Later(int milliseconds, std::function<void()> action);
  ~Later();
  Later(const Later&) = delete;
  Later& operator=(const Later&) = delete;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Runs an action once the next modal window is up, from inside its event loop: the layer's
// dialog in front, or null when what came up is none of the layer's.
void whenModalShown(std::function<void(ui::Dialog*)> action);

}  // namespace testing_support
