#include <QApplication>
#include <csignal>

#include "app/memory.h"
#include "app/photo_editor_app.h"

namespace {

CPhotoEditorApp theApp;

}  // namespace

int main(int argc, char** argv) {
  keepLargeBlocksForReuse();
#ifdef SIGXFSZ
  // A file-size limit must make a save fail (and keep the old file) rather than end the program.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  QApplication application(argc, argv);
  theApp.filesToOpen.assign(argv + 1, argv + argc);
  return theApp.Run();
}
