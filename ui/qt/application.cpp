// The program's run on Qt: the application object, the command line and the event loop.
#include <QApplication>

#include "ui/dialog.h"

namespace ui {

int Application::Run(int& argc, char** argv) {
  QApplication application(argc, argv);
  arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!InitInstance()) {
    return 0;
  }
  return QApplication::exec();
}

}  // namespace ui
