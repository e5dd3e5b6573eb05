// Zoom and pan of the main window with a 24-megapixel photo current, measured from the user's
// action to the repainted preview, and the toolkit's resize of the same photo for comparison.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <chrono>
#include <memory>
#include <thread>

#include "app/photo_editor_dlg.h"
#include "app/resources.h"
#include "editing/photo_geometry.h"
#include "tests/faces/face_snapshots.h"
#include "ui/qt/widgets.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photo-like picture: smooth gradients with some texture, at the given depth.
ToolkitBitmap photo(int bitsPerPixel, int width = kWidth, int height = kHeight) {
  ToolkitBitmap picture;
  createBitmap(picture, width, height, bitsPerPixel, false, {});
  const int step = bitsPerPixel / 8;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = picture.row(y);
    for (int x = 0; x < width; ++x) {
      row[step * x + 0] = static_cast<std::uint8_t>(x / 24 + (x ^ y) % 7);
      row[step * x + 1] = static_cast<std::uint8_t>(y / 16 + (x * 3 + y) % 5);
      row[step * x + 2] = static_cast<std::uint8_t>((x + y) / 40);
      if (step == 4) {
        row[step * x + 3] = 255;
      }
    }
  }
  return picture;
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  const QPointF local(at);
  QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// The window, shown, with the photo current at a zoom position.
struct WindowWithPhoto {
  explicit WindowWithPhoto(int bitsPerPixel, int zoom) : picture(photo(bitsPerPixel)) {
    window.Create();
    window.ShowWindow(true);
    window.item<ui::Trackbar>(IDC_ZOOM)->SetPos(zoom);
    window.editor().edit(picture, zoom, 0, 0);
    window.repaintWindow();
  }
  ToolkitBitmap picture;
  CPhotoEditorDlg window;
};

// The resize alone: the photo at 32 bits scaled to the working size of zoom 50.
void BM_ToolkitResizeAlone(benchmark::State& state) {
  const ToolkitBitmap source = photo(32);
  const BitmapSize size = workingSizeForZoom(bitmapSize(source), 50);
  ToolkitBitmap working;
  copyBitmap(working, source, 0);
  resizeBitmap(working, size.width, size.height);  // warm-up, as below
  for (auto _ : state) {
    state.PauseTiming();
    copyBitmap(working, source, 0);
    state.ResumeTiming();
    resizeBitmap(working, size.width, size.height);
    benchmark::DoNotOptimize(working.pixels().data());
  }
  state.counters["width"] = size.width;
  state.counters["height"] = size.height;
}
BENCHMARK(BM_ToolkitResizeAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window's rescale without the window: conversion to 32 bits, copy and resize.
void BM_ScaleForZoom(benchmark::State& state) {
  const ToolkitBitmap source = photo(static_cast<int>(state.range(0)));
  const BitmapSize size = workingSizeForZoom(bitmapSize(source), 50);
  const auto scale = [&source, size](ToolkitBitmap& working) {
    ToolkitBitmap at32;
    copyBitmap(at32, source, 32);
    resizeBitmapInto(at32, working, size.width, size.height);
  };
  ToolkitBitmap working;
  scale(working);  // the process's first large blocks come fresh from the system
  for (auto _ : state) {
    scale(working);
    benchmark::DoNotOptimize(working.pixels().data());
  }
}
BENCHMARK(BM_ScaleForZoom)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

// Release of the zoom slider after it moved between 50 and 51, to the repainted preview.
void BM_ZoomChange(benchmark::State& state) {
  WindowWithPhoto fixture(static_cast<int>(state.range(0)), 51);
  ui::Trackbar* control = fixture.window.item<ui::Trackbar>(IDC_ZOOM);
  ui::qt::TrackbarWidget* zoom = ui::qt::widget(control);
  control->SetPos(50);
  fixture.window.editor().setZoom(50);  // warm-up, as below
  int next = 51;
  for (auto _ : state) {
    state.PauseTiming();
    control->SetPos(next);
    const QPoint handle = zoom->partRect(QStyle::SC_SliderHandle).center();
    sendMouse(zoom, QEvent::MouseButtonPress, handle, Qt::LeftButton);
    state.ResumeTiming();
    sendMouse(zoom, QEvent::MouseButtonRelease, handle, Qt::NoButton);
    next = next == 50 ? 51 : 50;
  }
  state.SetLabel(state.range(0) == 32 ? "32-bit photo" : "24-bit photo");
}
BENCHMARK(BM_ZoomChange)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

// One thumb-track event on the horizontal pan bar, to the repainted preview, at zoom 100 (the
// largest working picture).
void BM_PanThumbTrack(benchmark::State& state) {
  WindowWithPhoto fixture(24, 100);
  ui::qt::ScrollBarWidget* bar =
      ui::qt::widget(fixture.window.item<ui::ScrollBar>(IDC_PAN_HORIZONTAL));
  int position = 40;
  for (auto _ : state) {
    bar->setSliderPosition(position);
    position = position == 40 ? 41 : 40;
  }
}
BENCHMARK(BM_PanThumbTrack)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A click on the right or left arrow: the line step and the end-scroll that follows, each
// repainting the window.
void BM_PanArrowClick(benchmark::State& state) {
  WindowWithPhoto fixture(24, 100);
  ui::qt::ScrollBarWidget* bar =
      ui::qt::widget(fixture.window.item<ui::ScrollBar>(IDC_PAN_HORIZONTAL));
  bar->setSliderPosition(50);
  const QPoint right = bar->partRect(QStyle::SC_ScrollBarAddLine).center();
  const QPoint left = bar->partRect(QStyle::SC_ScrollBarSubLine).center();
  bool toRight = true;
  for (auto _ : state) {
    const QPoint at = toRight ? right : left;
    sendMouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(bar, QEvent::MouseButtonRelease, at, Qt::NoButton);
    toRight = !toRight;
  }
}
BENCHMARK(BM_PanArrowClick)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Frame Face on a 12-megapixel photo, from the press to the answer taken in the window's thread.
// Each press is on a photo whose faces are not known yet: the window alternates between two
// photos, which drops what it found.
//   FaceFound: dlib's example group photo (bald_guys.jpg, from scripts/dlib-data) enlarged, as
//     the window searches it for every face: both HOG copies, no CNN.
//   NoFace: a picture without a face, the slowest case: the HOG detector finds nothing, so the
//     CNN detector runs too.
void BM_FrameFacePress(benchmark::State& state, bool withFace) {
  CPhotoEditorDlg window;
  window.Create();
  window.ShowWindow(true);
  ToolkitBitmap picture;
  if (withFace) {
    decodeImageFileAt32(dlibDataFolder() + "/faces/bald_guys.jpg", picture, {});
    resizeBitmap(picture, 4000, 3000);
  } else {
    picture = photo(32, 4000, 3000);
  }
  for (int i = 0; i < 2; ++i) {
    window.addPicture(std::make_unique<ToolkitBitmap>(picture), "photo");
  }
  ui::ListView* list = window.item<ui::ListView>(IDC_PHOTO_LIST);
  int shown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    list->SetItemSelected(shown, false);
    shown = 1 - shown;
    list->SetItemSelected(shown, true);
    state.ResumeTiming();
    window.OnFrameFace();
    // The answer is taken once the search is over; the window's thread waits for it as it waits
    // for any event.
    while (window.lookingForFaces()) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      if (window.lookingForFaces()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
  if (withFace && window.GetDlgItemText(IDC_FACE_NOTE) != "") {
    state.SkipWithError("no face found");
  }
}
BENCHMARK_CAPTURE(BM_FrameFacePress, FaceFound, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FrameFacePress, NoFace, false)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
