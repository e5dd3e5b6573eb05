// Drives the Qt backend's real widgets the way a user does: mouse presses, clicks and drags, and
// an action run once the next modal dialog is up.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "ui/controls.h"
#include "ui/qt/widgets.h"

namespace testing_support {

inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  const QPointF local(at);
  QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// A left click at a point: press, then release at the same place.
inline void click(QWidget* widget, QPoint at) {
  sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
  sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// Press on from, move to to, release there.
inline void drag(QWidget* widget, QPoint from, QPoint to) {
  sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
  sendMouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  sendMouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
  sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// The same on a control's widget.
inline void sendMouse(const ui::Control* control, QEvent::Type type, QPoint at,
                      Qt::MouseButtons buttons) {
  sendMouse(ui::qt::widget(control), type, at, buttons);
}
inline void click(const ui::Control* control, QPoint at) {
  click(ui::qt::widget(control), at);
}
inline void drag(const ui::Control* control, QPoint from, QPoint to) {
  drag(ui::qt::widget(control), from, to);
}

// Runs action once the next modal dialog (or popup) is up, from inside its event loop.
inline void whenModalShown(std::function<void(QWidget*)> action) {
  QTimer::singleShot(0, [action = std::move(action)] {
    QWidget* modal = QApplication::activePopupWidget();
    if (modal == nullptr) {
      modal = QApplication::activeModalWidget();
    }
    action(modal);
  });
}

}  // namespace testing_support
