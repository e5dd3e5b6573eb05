// Helpers that drive the real widgets the way a user does, and a scripted answer for modal
// choices.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "imaging/toolkit.h"
#include "ui/codes.h"
#include "ui/controls.h"
#include "ui/modal.h"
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

// A picture whose pixels tell where they are: blue = column, green = row (both modulo 256),
// red = column / 256 * 16 + row / 256.
inline ToolkitBitmap positionPicture(int width, int height) {
  ToolkitBitmap picture;
  createBitmap(picture, width, height, 32, false, {});
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = picture.row(y);
    for (int x = 0; x < width; ++x) {
      row[4 * x + 0] = static_cast<std::uint8_t>(x & 255);
      row[4 * x + 1] = static_cast<std::uint8_t>(y & 255);
      row[4 * x + 2] = static_cast<std::uint8_t>((x >> 8) * 16 + (y >> 8));
      row[4 * x + 3] = 255;
    }
  }
  return picture;
}

// Answers file dialogs and message boxes from a script and records what was asked.
class ScriptedResponder : public ui::ModalResponder {
 public:
  ScriptedResponder() { ui::installModalResponder(this); }
  ~ScriptedResponder() override { ui::installModalResponder(nullptr); }
  ScriptedResponder(const ScriptedResponder&) = delete;
  ScriptedResponder& operator=(const ScriptedResponder&) = delete;

  struct Message {
    std::string text;
    std::string title;
    unsigned type;
  };
  struct FileRequest {
    bool save;
    ui::FileDialogOptions options;
  };

  std::optional<std::string> openFile(ui::Dialog*, const ui::FileDialogOptions& options) override {
    fileRequests.push_back({false, options});
    return nextFile();
  }
  std::optional<std::string> saveFile(ui::Dialog*, const ui::FileDialogOptions& options) override {
    fileRequests.push_back({true, options});
    return nextFile();
  }
  int messageBox(ui::Dialog*, const std::string& text, const std::string& title,
                 unsigned type) override {
    messages.push_back({text, title, type});
    if (answers.empty()) {
      return ui::IDOK;
    }
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }

  std::vector<std::optional<std::string>> files;  // answers, first first
  std::vector<int> answers;  // buttons chosen in message boxes, first first; else OK
  std::vector<Message> messages;
  std::vector<FileRequest> fileRequests;

 private:
  std::optional<std::string> nextFile() {
    if (files.empty()) {
      return std::nullopt;
    }
    std::optional<std::string> answer = files.front();
    files.erase(files.begin());
    return answer;
  }
};

}  // namespace testing_support
