// The program's run on Windows: the process's DPI awareness, the common controls, the command
// line in UTF-8, InitInstance and the message loop.
#include "ui/win32/dpi.h"
#include "ui/win32/native.h"

namespace ui {

int Application::Run(int& /*argc*/, char** /*argv*/) {
  win32::useDisplayScale();
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  // The command line in UTF-8, whatever the system's code page.
  int count = 0;
  if (LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) {
      arguments.push_back(utf8FromWide(words[i]));
    }
    LocalFree(words);
  }
  if (!InitInstance()) {
    return 0;
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace ui
