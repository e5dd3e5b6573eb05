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

// Holds no state: each call builds its Qt box on the stack, runs it to an answer and translates
// the result. The three file choices differ only in the mode they pass to run.
class QtResponder : public ModalResponder {
 public:
  std::optional<std::string> openFile(Dialog* owner, const FileDialogOptions& options) override {
    return first(run(owner, options, QFileDialog::ExistingFile));
  }
  std::optional<std::string> saveFile(Dialog* owner, const FileDialogOptions& options) override {
    return first(run(owner, options, QFileDialog::AnyFile));
  }
  std::vector<std::string> openFiles(Dialog* owner, const FileDialogOptions& options) override {
    return run(owner, options, QFileDialog::ExistingFiles);
  }
  int messageBox(Dialog* owner, const std::string& text, const std::string& title,
                 unsigned type) override {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Bits 4 to 7 of type carry the icon and bits 0 to 3 the buttons, so each group is masked out
    // before it is compared. An icon value without a case here shows no icon.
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
    // A box with only OK reports IDOK however it is closed, Escape included.
    if (!yesNo) {
      return IDOK;
    }
    return answer == QMessageBox::Yes ? IDYES : IDNO;
  }

 private:
  // Turns the empty list of a cancelled dialog into nullopt, so front is never called on an empty
  // vector.
  static std::optional<std::string> first(const std::vector<std::string>& files) {
    if (files.empty()) {
      return std::nullopt;
    }
    return files.front();
  }

  // The files chosen, none when the user cancels. AnyFile is the save dialog.
  static std::vector<std::string> run(Dialog* owner, const FileDialogOptions& options,
                                      QFileDialog::FileMode mode) {
    QFileDialog dialog(ownerWidget(owner));
    const bool save = mode == QFileDialog::AnyFile;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(mode);
    QStringList filters;
    for (const FileFilter& filter : options.filters) {
      filters << QString::fromStdString(qtNameFilter(filter));
    }
    dialog.setNameFilters(filters);
    // filterIndex counts from 1: with three filters, 2 selects filters[1], while 0 or 4 selects
    // nothing and leaves the dialog's own choice.
    if (options.filterIndex >= 1 && options.filterIndex <= filters.size()) {
      dialog.selectNameFilter(filters[options.filterIndex - 1]);
    }
    QString extension = QString::fromStdString(options.defaultExtension);
    // Qt adds the dot itself when it appends the suffix to a name typed without one, so ".png" is
    // passed as "png".
    if (extension.startsWith(u'.')) {
      extension.remove(0, 1);
    }
    dialog.setDefaultSuffix(extension);
    // The Qt option is the negative of ours: it is set when no overwrite prompt is wanted.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
    if (!options.initialFolder.empty()) {
      dialog.setDirectory(QString::fromStdString(options.initialFolder));
    }
    if (!options.initialName.empty()) {
      dialog.selectFile(QString::fromStdString(options.initialName));
    }
    std::vector<std::string> chosen;
    if (dialog.exec() != QDialog::Accepted) {
      return chosen;
    }
    for (const QString& file : dialog.selectedFiles()) {
      // Qt hands out paths with forward slashes; callers get absolute ones with the platform's
      // separators, as UTF-8.
      chosen.push_back(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()).toStdString());
    }
    return chosen;
  }
};

}  // namespace

namespace backend {

ModalResponder& realResponder() {
  // Built on the first call and shared by all later ones; callers get a reference and must not
  // delete it.
  static QtResponder real;
  return real;
}

}  // namespace backend

std::string applicationName() {
  // The path is only known while an application object exists, so before Application::Run creates
  // it the name is empty. Only the last suffix is dropped: "tool.v2.exe" gives "tool.v2".
  if (QCoreApplication::instance() == nullptr) {
    return {};
  }
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

}  // namespace ui
