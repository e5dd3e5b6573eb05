// Answers the dialog layer's modal choices (file dialogs, message boxes) from a script and records
// what was asked, so that tests of the layer and of the window run without anyone at the screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/codes.h"
#include "ui/dialog.h"
#include "ui/modal.h"

namespace testing_support {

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
    bool overShownWindow;  // asked over a window the user could see
  };
  struct FileRequest {
    bool save;
    ui::FileDialogOptions options;
    bool several = false;  // an open dialog that takes several files
  };

  std::optional<std::string> openFile(ui::Dialog*, const ui::FileDialogOptions& options) override {
    fileRequests.push_back({false, options});
    return nextFile();
  }
  std::optional<std::string> saveFile(ui::Dialog*, const ui::FileDialogOptions& options) override {
    fileRequests.push_back({true, options});
    return nextFile();
  }
  // Answers from fileSets when it holds an answer, else one file (or none) from files.
  std::vector<std::string> openFiles(ui::Dialog*, const ui::FileDialogOptions& options) override {
    fileRequests.push_back({false, options, true});
    if (!fileSets.empty()) {
      std::vector<std::string> answer = fileSets.front();
      fileSets.erase(fileSets.begin());
      return answer;
    }
    if (std::optional<std::string> file = nextFile()) {
      return {*file};
    }
    return {};
  }
  int messageBox(ui::Dialog* parent, const std::string& text, const std::string& title,
                 unsigned type) override {
    messages.push_back({text, title, type, parent != nullptr && parent->IsWindowVisible()});
    if (answers.empty()) {
      return ui::IDOK;
    }
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }

  std::vector<std::optional<std::string>> files;   // answers, first first
  std::vector<std::vector<std::string>> fileSets;  // answers of dialogs that take several files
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
