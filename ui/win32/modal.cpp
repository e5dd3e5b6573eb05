// The real modal choices on Windows: the common file dialogs and message boxes, in UTF-16.
#include <vector>

#include "ui/backend.h"
#include "ui/win32/native.h"

namespace ui {
namespace {

HWND ownerWindow(Dialog* owner) {
  return owner != nullptr ? win32::hwnd(*owner) : nullptr;
}

// "name\0patterns\0...\0\0", the form the file dialogs read their filters in.
std::wstring filterText(const std::vector<FileFilter>& filters) {
  std::wstring text;
  for (const FileFilter& filter : filters) {
    text += wideFromUtf8(filter.name);
    text += L'\0';
    text += wideFromUtf8(filter.patterns);
    text += L'\0';
  }
  text += L'\0';
  return text;
}

class Win32Responder : public ModalResponder {
 public:
  std::optional<std::string> openFile(Dialog* owner, const FileDialogOptions& options) override {
    return first(run(owner, options, Mode::kOpen));
  }
  std::optional<std::string> saveFile(Dialog* owner, const FileDialogOptions& options) override {
    return first(run(owner, options, Mode::kSave));
  }
  std::vector<std::string> openFiles(Dialog* owner, const FileDialogOptions& options) override {
    return run(owner, options, Mode::kOpenSeveral);
  }
  int messageBox(Dialog* owner, const std::string& text, const std::string& title,
                 unsigned type) override {
    return MessageBoxW(ownerWindow(owner), wideFromUtf8(text).c_str(), wideFromUtf8(title).c_str(),
                       type);
  }

 private:
  enum class Mode { kOpen, kSave, kOpenSeveral };

  static std::optional<std::string> first(const std::vector<std::string>& files) {
    if (files.empty()) {
      return std::nullopt;
    }
    return files.front();
  }

  // What a dialog that takes several files leaves in its buffer: the folder and then each name,
  // each ending in a null and the whole in two; or one full path when one file was chosen.
  static std::vector<std::string> chosenFiles(const std::vector<wchar_t>& buffer) {
    std::vector<std::wstring> parts;
    for (const wchar_t* part = buffer.data(); *part != L'\0'; part += parts.back().size() + 1) {
      parts.emplace_back(part);
    }
    std::vector<std::string> files;
    if (parts.size() == 1) {
      files.push_back(utf8FromWide(parts.front()));
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
      std::wstring folder = parts.front();
      if (!folder.empty() && folder.back() != L'\\') {
        folder += L'\\';
      }
      files.push_back(utf8FromWide(folder + parts[i]));
    }
    return files;
  }

  // The files chosen, none when the user cancels.
  static std::vector<std::string> run(Dialog* owner, const FileDialogOptions& options, Mode mode) {
    const bool save = mode == Mode::kSave;
    const std::wstring filters = filterText(options.filters);
    std::wstring extension = wideFromUtf8(options.defaultExtension);
    if (!extension.empty() && extension.front() == L'.') {
      extension.erase(0, 1);
    }
    // Room for a long path; the dialog says so when the name does not fit.
    std::vector<wchar_t> name(32768, L'\0');
    const std::wstring initial = wideFromUtf8(options.initialName);
    std::copy(initial.begin(), initial.begin() + std::min<std::ptrdiff_t>(initial.size(), 32767),
              name.begin());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = ownerWindow(owner);
    dialog.lpstrFilter = filters.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(std::max(1, options.filterIndex));
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    const std::wstring folder = wideFromUtf8(options.initialFolder);
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    if (save) {
      if (options.overwritePrompt) {
        dialog.Flags |= OFN_OVERWRITEPROMPT;
      }
    } else {
      dialog.Flags |= OFN_FILEMUSTEXIST;
    }
    if (mode == Mode::kOpenSeveral) {
      dialog.Flags |= OFN_ALLOWMULTISELECT;
    }
    const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!chosen) {
      return {};
    }
    return chosenFiles(name);
  }
};

}  // namespace

namespace backend {

ModalResponder& realResponder() {
  static Win32Responder real;
  return real;
}

}  // namespace backend

// As Windows programs do, the program file's string resource kAppTitleString names the program
// when it has one; else its file name does.
constexpr UINT kAppTitleString = 0xE000;

std::string applicationName() {
  const wchar_t* title = nullptr;
  const int titleLength =
      LoadStringW(GetModuleHandleW(nullptr), kAppTitleString, reinterpret_cast<LPWSTR>(&title), 0);
  if (titleLength > 0) {
    return utf8FromWide(std::wstring(title, static_cast<std::size_t>(titleLength)));
  }
  std::vector<wchar_t> path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  std::wstring name(path.data(), length);
  const std::size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) {
    name.erase(0, slash + 1);
  }
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos && dot > 0) {
    name.erase(dot);
  }
  return utf8FromWide(name);
}

}  // namespace ui
