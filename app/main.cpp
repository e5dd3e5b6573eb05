#include <QApplication>

#include "app/memory.h"
#include "app/photo_editor_app.h"

namespace {

CPhotoEditorApp theApp;

}  // namespace

int main(int argc, char** argv) {
  keepLargeBlocksForReuse();
  QApplication application(argc, argv);
  return theApp.Run();
}
