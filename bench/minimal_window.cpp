// The smallest Qt 6 Widgets window that shows something: a dialog with one button. It is the
// floor bench/compare_startup.sh holds the window's start-up against: what Qt, the X connection
// and the dynamic loader cost before any code of ours runs.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle("Minimal");
  auto* layout = new QVBoxLayout(&dialog);
  auto* button = new QPushButton("Close", &dialog);
  layout->addWidget(button);
  QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
  dialog.show();
  return QApplication::exec();
}
