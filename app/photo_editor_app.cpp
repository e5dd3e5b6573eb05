// The application: runs the main window, with the files named on the command line.
#include "app/photo_editor_app.h"

#include "app/photo_editor_dlg.h"

bool CPhotoEditorApp::InitInstance() {
  // Controls are drawn in the platform's own style; there is nothing to switch on for a
  // three-dimensional look.
  CPhotoEditorDlg dlg(nullptr);
  m_pMainWnd = &dlg;
  if (!arguments.empty()) {
    // Opened from inside the modal run, so that a message about them appears over the window
    // they are for.
    dlg.PostCall([&dlg, this] { dlg.OnDropFiles(arguments); });
  }
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return false;
}
