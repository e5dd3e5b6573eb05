// What the platform-free part of the layer calls in the backend beyond the members the headers
// declare; ui/README.md lists everything a backend defines. Private to the layer.
#pragma once

#include "ui/modal.h"

namespace ui::backend {

// The window system's own file dialogs and message boxes.
ModalResponder& realResponder();

}  // namespace ui::backend
