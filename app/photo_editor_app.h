// The program object: builds the main window and runs it until the user closes it.
#pragma once

#include "ui/dialog.h"

class CPhotoEditorApp : public ui::Application {
 public:
  // Runs the main window modally and returns false, so that the program ends when the window
  // closes.
  // Files named on the command line (as a desktop entry passes them) are opened as if dropped
  // on the window once it is up.
  bool InitInstance() override;
};
