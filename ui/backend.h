// What each backend (ui/qt/, ui/win32/) gives the platform-free parts of the layer. Private to
// the layer.
#pragma once

#include <memory>

#include "ui/controls.h"
#include "ui/modal.h"

namespace ui::backend {

// The window system's own file dialogs and message boxes.
ModalResponder& realResponder();

}  // namespace ui::backend
