#include <QApplication>

#include "app/photo_editor_app.h"

namespace {

CPhotoEditorApp theApp;

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  return theApp.Run();
}
