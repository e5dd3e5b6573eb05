// User input on the Qt backend: Qt's own mouse, key, wheel and drop events sent to the widgets,
// as the window system would deliver them.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include "tests/common/qt_input.h"
#include "tests/common/user_input.h"
#include "ui/qt/widgets.h"

namespace testing_support {
namespace {

using ui::qt::widget;

QPoint toQPoint(Point p) {
  return {p.x, p.y};
}

Qt::Key qtKey(Key key) {
  switch (key) {
    case Key::Return:
      return Qt::Key_Return;
    case Key::Escape:
      return Qt::Key_Escape;
    case Key::Delete:
      return Qt::Key_Delete;
    case Key::Home:
      return Qt::Key_Home;
    case Key::End:
      return Qt::Key_End;
    case Key::Left:
      return Qt::Key_Left;
    case Key::Right:
      return Qt::Key_Right;
    case Key::PageUp:
      return Qt::Key_PageUp;
    case Key::Plus:
      return Qt::Key_Plus;
    case Key::Minus:
      return Qt::Key_Minus;
    case Key::A:
      return Qt::Key_A;
    case Key::C:
      return Qt::Key_C;
    case Key::K:
      return Qt::Key_K;
    case Key::T:
      return Qt::Key_T;
    case Key::R:
      return Qt::Key_R;
  }
  // The switch has no default, so a compiler that warns about unhandled enumerators points out a
  // Key added without a case. Only a value outside the enum gets this far.
  return Qt::Key_unknown;
}

// The bits are tested one by one, so kControl | kAlt, which is 3, gives both Qt modifiers, and
// kNoModifier gives an empty set.
Qt::KeyboardModifiers qtModifiers(unsigned modifiers) {
  Qt::KeyboardModifiers result;
  if (modifiers & kControl) {
    result |= Qt::ControlModifier;
  }
  if (modifiers & kAlt) {
    result |= Qt::AltModifier;
  }
  return result;
}

// Converting to RGB32 first lets every scan line be read as QRgb, whatever format the image came
// in. The fourth byte is a constant 255, so two grabs never differ in it.
ToolkitBitmap fromImage(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  ToolkitBitmap bitmap;
  createBitmap(bitmap, rgb.width(), rgb.height(), 32, false, {});
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* source = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    std::uint8_t* row = bitmap.row(y);
    for (int x = 0; x < rgb.width(); ++x) {
      // Pixel x starts at byte 4 * x: pixel 2 fills bytes 8 to 11.
      row[4 * x + 0] = static_cast<std::uint8_t>(qBlue(source[x]));
      row[4 * x + 1] = static_cast<std::uint8_t>(qGreen(source[x]));
      row[4 * x + 2] = static_cast<std::uint8_t>(qRed(source[x]));
      row[4 * x + 3] = 255;
    }
  }
  return bitmap;
}

}  // namespace

// The widget's style places the parts, so the points follow the current look and size. A trackbar
// answers with its handle whatever part is asked for.
Point partCentre(const ui::Control& bar, BarPart part) {
  if (const auto* slider = dynamic_cast<const ui::Trackbar*>(&bar)) {
    const QPoint c = widget(slider)->partRect(QStyle::SC_SliderHandle).center();
    return {c.x(), c.y()};
  }
  // A cast to a reference: a control that is neither a trackbar nor a scroll bar throws
  // std::bad_cast here.
  const auto* scroll = widget(&dynamic_cast<const ui::ScrollBar&>(bar));
  QStyle::SubControl sub = QStyle::SC_ScrollBarSlider;
  switch (part) {
    case BarPart::LineBack:
      sub = QStyle::SC_ScrollBarSubLine;
      break;
    case BarPart::LineForward:
      sub = QStyle::SC_ScrollBarAddLine;
      break;
    case BarPart::PageBack:
      sub = QStyle::SC_ScrollBarSubPage;
      break;
    case BarPart::PageForward:
      sub = QStyle::SC_ScrollBarAddPage;
      break;
    case BarPart::Thumb:
      break;
  }
  const QPoint c = scroll->partRect(sub).center();
  return {c.x(), c.y()};
}

void mousePress(const ui::Control& control, Point at) {
  sendMouse(widget(&control), QEvent::MouseButtonPress, toQPoint(at), Qt::LeftButton);
}
void mouseMove(const ui::Control& control, Point to) {
  sendMouse(widget(&control), QEvent::MouseMove, toQPoint(to), Qt::LeftButton);
}
// No button is passed as held, since a Qt release event reports the buttons that are still down
// afterwards.
void mouseRelease(const ui::Control& control, Point at) {
  sendMouse(widget(&control), QEvent::MouseButtonRelease, toQPoint(at), Qt::NoButton);
}

void click(const ui::Control& control, Point at) {
  // Passing the control's address picks the overload that takes a pointer and a QPoint; passing
  // the reference and the Point would call this function again.
  click(&control, toQPoint(at));
}

void drag(const ui::Control& control, Point from, Point to) {
  drag(&control, toQPoint(from), toQPoint(to));
}

void wheelUp(const ui::Control& control) {
  QWidget* target = widget(&control);
  const QPointF at = target->rect().center();
  // Qt counts wheel turns in eighths of a degree: 120 is 15 degrees, one notch, and a positive y
  // is away from the user.
  QWheelEvent up(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &up);
}

void moveThumb(const ui::ScrollBar& bar, int position) {
  // No mouse events are involved. Qt limits the position to the bar's range, and setting the
  // position it already has changes nothing.
  widget(&bar)->setSliderPosition(position);
}

void pressKey(const ui::Control& control, Key key, unsigned modifiers) {
  setFocus(control);
  QTest::keyClick(widget(&control), qtKey(key), qtModifiers(modifiers));
}

void pressKey(const ui::Dialog& window, Key key, unsigned modifiers) {
  QWidget* target = widget(&window);
  if (modifiers & kAlt) {
    // Mnemonics are shortcuts of the window, which Qt looks up from the window system's side.
    QTest::keyClick(target->windowHandle(), qtKey(key), qtModifiers(modifiers));
    return;
  }
  // The key goes where the window's focus is, as on the Win32 backend, and on to the window
  // when that control leaves it unused.
  QWidget* focus = target->focusWidget();
  QTest::keyClick(focus != nullptr ? focus : target, qtKey(key), qtModifiers(modifiers));
}

void setFocus(const ui::Control& control) {
  widget(&control)->setFocus();
}

// Asks the window, not the application, for its focus widget, so the answer holds even while the
// window is not the active one. Focus on a widget that is not itself a control's gives null.
const ui::Control* focusedControl(const ui::Dialog& window) {
  const QWidget* focus = widget(&window)->focusWidget();
  for (const auto& control : window.controls()) {
    if (widget(control.get()) == focus) {
      return control.get();
    }
  }
  return nullptr;
}

std::vector<int> tabOrder(const ui::Dialog& window) {
  std::vector<int> order;
  QWidget* start = nullptr;
  for (const auto& control : window.controls()) {
    // A bit test: StrongFocus contains TabFocus, while ClickFocus does not.
    if (widget(control.get())->focusPolicy() & Qt::TabFocus) {
      start = widget(control.get());
      break;
    }
  }
  QWidget* next = start;
  // The chain is a ring that also holds widgets which are no control's own; those are passed over.
  // The test comes last because next equals start at the outset. Hidden and disabled controls are
  // listed too, since only the focus policy counts.
  do {
    for (const auto& control : window.controls()) {
      if (widget(control.get()) == next && (next->focusPolicy() & Qt::TabFocus)) {
        order.push_back(control->GetDlgCtrlID());
      }
    }
    next = next->nextInFocusChain();
  } while (next != nullptr && next != start && order.size() < 100);
  return order;
}

bool activate(const ui::Dialog& window) {
  widget(&window)->activateWindow();
  // Activation arrives later as an event, so this waits for it and gives false when Qt's timeout
  // runs out.
  return QTest::qWaitForWindowActive(widget(&window));
}

void clickCloseBox(const ui::Dialog& window) {
  widget(&window)->close();
}

void dropFiles(const ui::Dialog& window, const std::vector<std::string>& files) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& file : files) {
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
  }
  data.setUrls(urls);
  QWidget* target = widget(&window);
  // The enter must come first: QApplication hands a drop to the widget that accepted the drag.
  // Both events only point to data, which outlives them because sendEvent returns after handling.
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

bool acceptsDroppedFiles(const ui::Dialog& window) {
  return widget(&window)->acceptDrops();
}

int endResult(const ui::Dialog& window) {
  return widget(&window)->result();
}

Frame frameOf(const ui::Dialog& window) {
  const QDialog* dialog = widget(&window);
  // A fixed-size window has equal minimum and maximum sizes.
  return {dialog->minimumSize() != dialog->maximumSize(),
          (dialog->windowFlags() & Qt::WindowMinimizeButtonHint) != 0,
          (dialog->windowFlags() & Qt::WindowMaximizeButtonHint) != 0};
}

bool selectsSeveral(const ui::ListView& list) {
  return widget(&list)->selectionMode() == QAbstractItemView::ExtendedSelection;
}

ToolkitBitmap grabWindow(const ui::Dialog& window) {
  // grab() renders the widget and its children afresh, so windows lying over it do not show.
  return fromImage(widget(&window)->grab().toImage());
}

ToolkitBitmap rowPicture(const ui::ListView& list, int index) {
  const QImage image = ui::qt::itemImage(list, index);
  if (image.isNull()) {
    return {};
  }
  return fromImage(image);
}

void processEvents() {
  QApplication::processEvents();
}

bool underWine() {
  return false;
}

void wait(int milliseconds) {
  QTest::qWait(milliseconds);
}

struct Later::State {
  QTimer timer;
};

// The connection has no context object and lasts as long as the timer. Destroying state_ destroys
// the timer, and an action still pending never runs.
Later::Later(int milliseconds, std::function<void()> action) : state_(std::make_shared<State>()) {
  state_->timer.setSingleShot(true);
  QObject::connect(&state_->timer, &QTimer::timeout, std::move(action));
  state_->timer.start(milliseconds);
}

Later::~Later() = default;

void whenModalShown(std::function<void(ui::Dialog*)> action) {
  // The explicit std::function type selects the overload that takes a QWidget action. The cast
  // then gives null for a modal widget that is not a NativeDialog, and the action must cope with
  // that.
  whenModalShown(std::function<void(QWidget*)>([action = std::move(action)](QWidget* modal) {
    auto* native = dynamic_cast<ui::NativeDialog*>(modal);
    action(native != nullptr ? &native->owner() : nullptr);
  }));
}

}  // namespace testing_support
