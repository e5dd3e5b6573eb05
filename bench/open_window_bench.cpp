// The window opening a database as a user meets it, each run in a fresh window: from Open on the
// shown window to the list filled and painted (the rows of the first screens with their
// thumbnails), then to the last row's thumbnail, which the event loop adds after; beside them the
// session's open alone after it (the file read, the first photo shown, the thumbnails taken out).
// Each is the median of the runs; the first run is the first open of the process, whose memory is
// all new. bench/large_database.sh runs it once a process on a database of 2000 photos.
//
// Usage: open_window_bench DB.pdb [runs, default 5]
// Prints: seconds to the list shown, to every thumbnail shown, of the session's open; rows.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/photo_editor_dlg.h"
#include "app/resources.h"
#include "session/photo_session.h"
#include "ui/controls.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DB.pdb [runs]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  std::vector<double> times;
  std::vector<double> allTimes;
  std::vector<double> sessionTimes;
  int rows = 0;
  for (int run = 0; run < runs; ++run) {
    // The window first, as a user meets it: the first open in the process.
    {
      CPhotoEditorDlg dialog;
      dialog.Create();
      dialog.ShowWindow(true);
      dialog.repaintWindow();
      QApplication::processEvents();
      const auto start = std::chrono::steady_clock::now();
      if (!dialog.openDatabaseFile(argv[1])) {
        std::fprintf(stderr, "%s did not open\n", argv[1]);
        return 1;
      }
      // What the open left to the event loop (the list's own layout and painting) counts too.
      QApplication::processEvents();
      const auto shown = std::chrono::steady_clock::now();
      while (dialog.rowPicturesPending()) {
        QApplication::processEvents();
      }
      const auto end = std::chrono::steady_clock::now();
      times.push_back(std::chrono::duration<double>(shown - start).count());
      allTimes.push_back(std::chrono::duration<double>(end - start).count());
      rows = dialog.item<ui::ListView>(IDC_PHOTO_LIST)->GetItemCount();
    }
    PhotoSession session;
    std::vector<std::optional<ToolkitBitmap>> thumbnails;
    const auto start = std::chrono::steady_clock::now();
    session.open(argv[1], OpenFor::kReading, &thumbnails);
    const auto end = std::chrono::steady_clock::now();
    sessionTimes.push_back(std::chrono::duration<double>(end - start).count());
  }
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  std::printf("%.3f %.3f %.3f %d\n", median(times), median(allTimes), median(sessionTimes), rows);
  return 0;
}
