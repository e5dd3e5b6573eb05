// Grabs the main window, drawn without a display, to a PNG file for the documentation.
//   quendrel_screenshot OUTPUT.png [--photo | --list | --queue | --face PICTURE [--framed]]
// With --photo a drawn landscape is the current picture, zoomed and panned a little; with --list
// three drawn pictures are added and finalized through the window's own commands; with --queue
// three drawn pictures are given at once, as dropped, so that the first is edited and two wait.
// With --face the picture file is added as Add Image adds it, where a new photo starts; with
// --framed too, Frame Face has been pressed and its answer taken.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/photo_editor_dlg.h"
#include "app/resources.h"
#include "ui/qt/widgets.h"

namespace {

// A small scene: sky, sun, hills; the sun placed by sunX.
QImage drawnScene(double sunX = 470) {
  QImage image(640, 480, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 300);
  sky.setColorAt(0, QColor(40, 90, 200));
  sky.setColorAt(1, QColor(190, 220, 255));
  painter.fillRect(image.rect(), sky);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 210, 60));
  painter.drawEllipse(QPointF(sunX, 110), 55, 55);
  painter.setBrush(QColor(60, 140, 60));
  painter.drawEllipse(QRectF(-200, 260, 700, 400));
  painter.setBrush(QColor(30, 100, 40));
  painter.drawEllipse(QRectF(250, 300, 600, 400));
  painter.end();
  return image;
}

// The scene as a toolkit picture (blue, green, red, alpha).
ToolkitBitmap drawnPicture() {
  const QImage image = drawnScene();
  ToolkitBitmap picture;
  createBitmap(picture, image.width(), image.height(), 32, false, {});
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(picture.row(y), image.constScanLine(y), picture.rowBytes());
  }
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [--photo]\n", argv[0]);
    return 2;
  }
  CPhotoEditorDlg window;
  window.Create();
  window.ShowWindow(true);
  if (argc > 2 && std::strcmp(argv[2], "--photo") == 0) {
    // Added as Add Image adds it, so that the commands are in their editing state.
    window.addPicture(std::make_unique<ToolkitBitmap>(drawnPicture()),
                      "/home/me/Pictures/hills.png");
    auto* zoom = window.item<ui::Trackbar>(IDC_ZOOM);
    zoom->SetPos(20);
    window.OnHScroll(ui::TB_ENDTRACK, 20, zoom);
    // The thumb dragged to 60: the window crops and repaints by itself.
    ui::qt::widget(window.item<ui::ScrollBar>(IDC_PAN_HORIZONTAL))->setSliderPosition(60);
  }
  QTemporaryDir files;
  if (argc > 2 && std::strcmp(argv[2], "--queue") == 0) {
    QDir(files.path()).mkpath("Pictures");
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
      paths.push_back(
          (files.path() + "/Pictures/scene" + QString::number(i + 1) + ".png").toStdString());
      drawnScene(150 + 200 * i).save(QString::fromStdString(paths.back()), "PNG");
    }
    window.OnDropFiles(paths);
    window.item<ui::ListView>(IDC_PHOTO_LIST)
        ->SetItemText(0, 0, "/home/me/Pictures/holiday 2026/the long walk/scene1.png");
  }
  if (argc > 2 && std::strcmp(argv[2], "--list") == 0) {
    QDir(files.path()).mkpath("Pictures");
    const char* names[] = {"morning.png", "noon.png", "evening.png"};
    for (int i = 0; i < 3; ++i) {
      const QString path = files.path() + "/Pictures/" + names[i];
      drawnScene(150 + 200 * i).save(path, "PNG");
      window.addImageFile(path.toStdString());
      window.OnFinalizeImage();
    }
    // The lines read as on a user's machine, not with the temporary folder the files came from.
    auto* list = window.item<ui::ListView>(IDC_PHOTO_LIST);
    for (int i = 0; i < 3; ++i) {
      list->SetItemText(i, 0, std::string("/home/me/Pictures/") + names[i]);
    }
    list->SetItemSelected(1, true);
  }
  if (argc > 3 && std::strcmp(argv[2], "--face") == 0) {
    window.addImageFile(argv[3]);
    if (window.item<ui::ListView>(IDC_PHOTO_LIST)->GetItemCount() != 1) {
      std::fprintf(stderr, "cannot add %s\n", argv[3]);
      return 1;
    }
    const std::string name = QFileInfo(QString::fromLocal8Bit(argv[3])).fileName().toStdString();
    window.item<ui::ListView>(IDC_PHOTO_LIST)->SetItemText(0, 0, "/home/me/Pictures/" + name);
    if (argc > 4 && std::strcmp(argv[4], "--framed") == 0) {
      window.OnFrameFace();
      while (window.lookingForFaces()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
      }
      QApplication::processEvents();
    }
  }
  if (!ui::qt::widget(&window)->grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
