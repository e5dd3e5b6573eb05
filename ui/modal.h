// Modal choices: file dialogs and message boxes. They all pass through one responder, so that the
// program shows the window system's real dialogs and tests answer them from a script.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class Dialog;

struct FileFilter {
  std::string name;      // as shown, e.g. "Images"
  std::string patterns;  // separated by ';', e.g. "*.bmp;*.jpg"
  friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

// Splits "name|patterns|name|patterns|" into filters.
std::vector<FileFilter> parseFilterText(std::string_view text);

struct FileDialogOptions {
  std::vector<FileFilter> filters;
  int filterIndex = 1;           // the preselected filter, counting from 1
  std::string defaultExtension;  // added to a name typed without one, e.g. ".pdb"; may be empty
  std::string initialFolder;     // where the dialog starts; empty for the platform's choice
  std::string initialName;       // the name the dialog starts with, without a folder
  bool overwritePrompt = false;  // a save dialog asks before replacing a file
};

class ModalResponder {
 public:
  virtual ~ModalResponder() = default;
  // The full path of the chosen file, or nothing when the user cancels.
  virtual std::optional<std::string> openFile(Dialog* owner, const FileDialogOptions& options) = 0;
  virtual std::optional<std::string> saveFile(Dialog* owner, const FileDialogOptions& options) = 0;
  // An open dialog in which several files can be chosen together: their full paths, in the order
  // the dialog gives them; empty when the user cancels.
  virtual std::vector<std::string> openFiles(Dialog* owner, const FileDialogOptions& options) = 0;
  // Returns the id of the button chosen: IDOK for an OK box, IDYES or IDNO for a Yes/No box.
  virtual int messageBox(Dialog* owner, const std::string& text, const std::string& title,
                         unsigned type) = 0;
};

// The responder in use: the one installed, else the real dialogs.
ModalResponder& modalResponder();
// Installs a responder (not owned); null puts the real dialogs back.
void installModalResponder(ModalResponder* responder);

// The name that titles message boxes: the program file's name without its extension.
std::string applicationName();

// The filter text a Qt file dialog shows for a filter ("All" with "*.*" matches every file,
// also those without a dot in their name).
std::string qtNameFilter(const FileFilter& filter);

}  // namespace ui
