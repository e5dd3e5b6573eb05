// The real modal choices on Qt: QFileDialog and QMessageBox.
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include "ui/backend.h"
#include "ui/codes.h"
#include "ui/qt/widgets.h"

namespace ui {
namespace {

QWidget* ownerWidget(Dialog* owner) {
  return owner != nullptr ? &owner->native() : nullptr;
}

class QtResponder : public ModalResponder {
 public:
  std::optional<std::string> openFile(Dialog* owner, const FileDialogOptions& options) override {
    return run(owner, options, false);
  }
  std::optional<std::string> saveFile(Dialog* owner, const FileDialogOptions& options) override {
    return run(owner, options, true);
  }
  int messageBox(Dialog* owner, const std::string& text, const std::string& title,
                 unsigned type) override {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type & 0xF0U) {
      case MB_ICONEXCLAMATION:
        icon = QMessageBox::Warning;
        break;
      case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
      default:
        break;
    }
    const bool yesNo = (type & 0x0FU) == MB_YESNO;
    QMessageBox box(icon, QString::fromStdString(title), QString::fromStdString(text),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    ownerWidget(owner));
    if (yesNo) {
      box.setDefaultButton((type & MB_DEFBUTTON2) != 0 ? QMessageBox::No : QMessageBox::Yes);
      // Escape and the close box answer No, as on the platform's own boxes.
      box.setEscapeButton(QMessageBox::No);
    }
    const int answer = box.exec();
    if (!yesNo) {
      return IDOK;
    }
    return answer == QMessageBox::Yes ? IDYES : IDNO;
  }

 private:
  static std::optional<std::string> run(Dialog* owner, const FileDialogOptions& options,
                                        bool save) {
    QFileDialog dialog(ownerWidget(owner));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters;
    for (const FileFilter& filter : options.filters) {
      filters << QString::fromStdString(qtNameFilter(filter));
    }
    dialog.setNameFilters(filters);
    if (options.filterIndex >= 1 && options.filterIndex <= filters.size()) {
      dialog.selectNameFilter(filters[options.filterIndex - 1]);
    }
    QString extension = QString::fromStdString(options.defaultExtension);
    if (extension.startsWith(u'.')) {
      extension.remove(0, 1);
    }
    dialog.setDefaultSuffix(extension);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
    if (!options.initialName.empty()) {
      dialog.selectFile(QString::fromStdString(options.initialName));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
      return std::nullopt;
    }
    return QDir::toNativeSeparators(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath())
        .toStdString();
  }
};

}  // namespace

namespace backend {

ModalResponder& realResponder() {
  static QtResponder real;
  return real;
}

}  // namespace backend

std::string applicationName() {
  if (QCoreApplication::instance() == nullptr) {
    return {};
  }
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

}  // namespace ui
