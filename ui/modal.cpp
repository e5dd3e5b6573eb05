#include "ui/modal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include "ui/codes.h"

namespace ui {
namespace {

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      break;
    }
    parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

class QtResponder : public ModalResponder {
 public:
  std::optional<std::string> openFile(QWidget* owner, const FileDialogOptions& options) override {
    return run(owner, options, false);
  }
  std::optional<std::string> saveFile(QWidget* owner, const FileDialogOptions& options) override {
    return run(owner, options, true);
  }
  int messageBox(QWidget* owner, const std::string& text, const std::string& title,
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
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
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
  static std::optional<std::string> run(QWidget* owner, const FileDialogOptions& options,
                                        bool save) {
    QFileDialog dialog(owner);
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

ModalResponder* gInstalled = nullptr;

}  // namespace

std::vector<FileFilter> parseFilterText(std::string_view text) {
  std::vector<FileFilter> filters;
  const std::vector<std::string> parts = split(text, '|');
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) {
      break;
    }
    filters.push_back({parts[i], parts[i + 1]});
  }
  return filters;
}

std::string qtNameFilter(const FileFilter& filter) {
  std::string patterns;
  for (const std::string& pattern : split(filter.patterns, ';')) {
    if (pattern.empty()) {
      continue;
    }
    if (!patterns.empty()) {
      patterns += ' ';
    }
    patterns += pattern == "*.*" ? "*" : pattern;
  }
  const std::string suffix = "(" + patterns + ")";
  // A name that already shows its patterns, like "PDB File (*.pdb)", is used as it is.
  if (filter.name.size() >= suffix.size() &&
      filter.name.compare(filter.name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return filter.name;
  }
  return filter.name + " " + suffix;
}

ModalResponder& modalResponder() {
  static QtResponder real;
  return gInstalled != nullptr ? *gInstalled : real;
}

void installModalResponder(ModalResponder* responder) {
  gInstalled = responder;
}

std::string applicationName() {
  if (QCoreApplication::instance() == nullptr) {
    return {};
  }
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

}  // namespace ui
