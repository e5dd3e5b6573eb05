// For the Windows files of each layer: UTF-8 and the UTF-16 of the Windows API, and the errno
// that stands for a Windows error. Invalid text is converted with replacement characters rather
// than refused: a name the system gave us always has a form.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);

// errno for the error of a failed Windows call, for the messages and exit statuses that report
// system errors by their errno (EIO for the errors without a counterpart).
int errnoFromWindows(DWORD error);
