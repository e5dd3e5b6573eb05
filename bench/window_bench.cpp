// The window's own costs, measured the way a user meets them, beside the toolkit steps they are
// made of:
//   sessions that add and finalize one 12-megapixel photo after another: the time of the adds and
//   the process's memory after the last photo, against one 32-bit buffer of such a photo;
//   adding a 24-megapixel photo (decode and first preview, to the repainted window) against the
//   toolkit's decode alone;
//   releasing the zoom slider (rescale, to the repainted preview) against the resize alone.
// bench/compare_window.sh makes the photos and runs this; each time is the median of its runs.
//
// Usage: window_bench PHOTO_12MP.jpg PHOTO_24MP.jpg [photos in the session, default 20]
//                     [runs of each timed step, default 7]
#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/photo_editor_dlg.h"
#include "app/resources.h"
#include "editing/photo_geometry.h"
#include "ui/qt/widgets.h"

namespace {

double millisecondsOf(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Median of runs of step, each after an untimed prepare.
double medianOf(int runs, const std::function<void()>& prepare, const std::function<void()>& step) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    prepare();
    times.push_back(millisecondsOf(step));
  }
  return median(times);
}

// Resident size now and at its largest so far, in MiB, from the kernel's account of the process.
double statusMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) {
      return std::strtod(line.c_str() + std::string(field).size(), nullptr) / 1024;
    }
  }
  return 0;
}
double residentMiB() {
  return statusMiB("VmRSS:");
}
double peakMiB() {
  return statusMiB("VmHWM:");
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  const QPointF local(at);
  QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void row(const char* what, double value, const char* unit, double base = 0) {
  if (base > 0) {
    std::printf("%-58s %10.1f %-4s %7.2f\n", what, value, unit, value / base);
  } else {
    std::printf("%-58s %10.1f %-4s\n", what, value, unit);
  }
}

// A shown main window, as the program opens it.
struct Window {
  Window() {
    dialog.Create();
    dialog.ShowWindow(true);
    dialog.repaintWindow();
  }
  CPhotoEditorDlg dialog;
};

// Sessions in fresh windows, each adding and finalizing photos in a row as a user preparing a
// database does: the memory after the last photo against the memory before the first, and the
// time of each add (per position in the session, the median over the sessions).
void sessions(const std::string& photo, int photos, int runs) {
  std::vector<std::vector<double>> adds(static_cast<std::size_t>(photos));
  double base = 0;
  double growth = 0;
  double buffer = 0;
  for (int run = 0; run < runs; ++run) {
    Window window;
    const double before = residentMiB();
    if (run == 0) {
      base = before;
    }
    for (int i = 0; i < photos; ++i) {
      adds[static_cast<std::size_t>(i)].push_back(
          millisecondsOf([&] { window.dialog.addImageFile(photo); }));
      const ToolkitBitmap* picture = window.dialog.editor().picture();
      buffer = static_cast<double>(picture->width()) * picture->height() * 4 / (1 << 20);
      window.dialog.OnFinalizeImage();
    }
    growth = std::max(growth, residentMiB() - before);
  }
  std::printf("%d sessions of %d photos of %s added and finalized in a row\n", runs, photos,
              photo.c_str());
  row("one 32-bit buffer of the photo", buffer, "MiB");
  row("resident with the window, before the first photo (base)", base, "MiB");
  row("resident after the last photo - before the first, / buffer", growth, "MiB", buffer);
  row("peak resident - base, / one buffer", peakMiB() - base, "MiB", buffer);
  const double second = median(adds[1]);
  row("add the 2nd photo", second, "ms");
  row("add the 7th photo, / the 2nd", median(adds[6]), "ms", second);
  row("add the last photo, / the 2nd", median(adds.back()), "ms", second);
}

void addAndZoom(CPhotoEditorDlg& window, const std::string& photo, int runs) {
  std::printf("the window with %s\n", photo.c_str());
  ToolkitBitmap decoded;
  const double decode = medianOf(
      runs, [&] { decoded = ToolkitBitmap(); }, [&] { decodeImageFile(photo, decoded); });
  row("decode alone (toolkit, the file's own depth)", decode, "ms");
  const double decode32 = medianOf(
      runs, [&] { decoded = ToolkitBitmap(); },
      [&] { decodeImageFileAt32(photo, decoded, PictureSizeCheck{}); });
  row("decode at 32 bits, as the window does, / decode alone", decode32, "ms", decode);
  const double add = medianOf(
      runs,
      [&] {
        if (window.editor().editing()) {
          window.OnFinalizeImage();
        }
      },
      [&] { window.addImageFile(photo); });
  row("add photo: decode + first preview, / decode alone", add, "ms", decode);

  // The photo is now current at zoom 0; the slider moves between 50 and 51.
  const ToolkitBitmap& picture = *window.editor().picture();
  const BitmapSize size = workingSizeForZoom(bitmapSize(picture), 50);
  ToolkitBitmap working;
  const double resize = medianOf(
      runs, [&] { working = ToolkitBitmap(); },
      [&] { resizeBitmapInto(picture, working, size.width, size.height); });
  row("resize alone (toolkit, to the working size of zoom 50)", resize, "ms");

  ui::Trackbar* control = window.item<ui::Trackbar>(IDC_ZOOM);
  ui::qt::TrackbarWidget* zoom = ui::qt::widget(control);
  int next = 50;
  QPoint handle;
  const double release = medianOf(
      runs,
      [&] {
        control->SetPos(next);
        handle = zoom->partRect(QStyle::SC_SliderHandle).center();
        sendMouse(zoom, QEvent::MouseButtonPress, handle, Qt::LeftButton);
        next = next == 50 ? 51 : 50;
      },
      [&] { sendMouse(zoom, QEvent::MouseButtonRelease, handle, Qt::NoButton); });
  row("zoom release to repainted preview, / resize alone", release, "ms", resize);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PHOTO_12MP.jpg PHOTO_24MP.jpg [photos] [runs]\n", argv[0]);
    return 2;
  }
  const int photos = argc > 3 ? std::max(7, std::atoi(argv[3])) : 20;
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 7;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // The sessions first, so that the peak is theirs.
  sessions(argv[1], photos, std::min(runs, 3));
  Window window;
  addAndZoom(window.dialog, argv[2], runs);
  return 0;
}
