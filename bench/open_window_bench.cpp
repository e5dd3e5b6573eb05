// The window opening a database as a user meets it: from the window on the screen to its list
// filled and painted, the median of its runs, each in a fresh window. bench/large_database.sh
// runs it on a database of 2000 photos.
//
// Usage: open_window_bench DB.pdb [runs, default 5]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/photo_editor_dlg.h"
#include "app/resources.h"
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
  int rows = 0;
  for (int run = 0; run < runs; ++run) {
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
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double>(end - start).count());
    rows = dialog.item<ui::ListView>(IDC_PHOTO_LIST)->GetItemCount();
  }
  std::sort(times.begin(), times.end());
  std::printf("%.3f %d\n", times[times.size() / 2], rows);
  return 0;
}
