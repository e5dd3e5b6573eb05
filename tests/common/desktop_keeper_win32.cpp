// Keeps the desktop of a Windows test run in use while the window tests run one after another.
// Wine closes a desktop about a second after the last program using it ends, and makes a new one
// for the next program; a window test that starts while the old desktop is closing cannot create
// its window. This program holds the desktop with a message-only window (never shown, never
// taking the focus) until it is ended.
#include <windows.h>

int main() {
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) {
    return 1;
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    DispatchMessageW(&message);
  }
  return 0;
}
