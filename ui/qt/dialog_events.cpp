// The events Qt delivers to a dialog's window, handed to the layer's dispatch: painting, the
// context menu that holds the system menu's items, dropped files, Enter and Escape.
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "ui/dialog.h"
#include "ui/qt/widgets.h"

namespace ui {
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

NativeDialog::NativeDialog(Dialog& owner, QWidget* parent) : QDialog(parent), owner_(owner) {}

void NativeDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // Whatever device contexts painted belongs to the previous picture; the paint handler paints
  // it again, and the controls, drawn after their dialog, show the result.
  for (const auto& control : owner_.controls()) {
    control->native().clearPaintSurface();
  }
  owner_.dispatchPaint();
}

void NativeDialog::contextMenuEvent(QContextMenuEvent* event) {
  SystemMenu* systemMenu = owner_.GetSystemMenu();
  if (systemMenu == nullptr || systemMenu->items().empty()) {
    QDialog::contextMenuEvent(event);
    return;
  }
  QMenu menu(this);
  for (const SystemMenu::Item& item : systemMenu->items()) {
    if (item.separator()) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(QString::fromStdString(item.text));
    action->setData(item.id);
    const unsigned id = item.id;
    Dialog* dialog = &owner_;
    QObject::connect(action, &QAction::triggered, &menu,
                     [dialog, id] { dialog->dispatchSysCommand(id, 0); });
  }
  menu.exec(event->globalPos());
}

void NativeDialog::dragEnterEvent(QDragEnterEvent* event) {
  if (!droppedFiles(event->mimeData()).empty()) {
    event->acceptProposedAction();
  }
}

void NativeDialog::dropEvent(QDropEvent* event) {
  const std::vector<std::string> paths = droppedFiles(event->mimeData());
  if (!paths.empty()) {
    event->acceptProposedAction();
    owner_.OnDropFiles(paths);
  }
}

// Escape and the close box arrive here, the default button's Enter as a click.
void NativeDialog::reject() {
  owner_.dispatchCommand(IDCANCEL);
}
void NativeDialog::accept() {
  owner_.dispatchCommand(IDOK);
}

}  // namespace ui
