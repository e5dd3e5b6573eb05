// What the main window keeps for its Frame Face button: the framings of the faces found on the
// picture being edited, and the searches still running on worker threads.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <future>
#include <optional>
#include <vector>

#include "app/photo_editor_dlg.h"
#include "editing/face_framing.h"

struct CPhotoEditorDlg::FaceSearch {
  // Counts the changes of the picture being edited; a search's answer for an older one is
  // dropped.
  unsigned generation = 0;
  // Whether a search for the current picture runs.
  bool searching = false;
  // The framings of the current picture's faces, largest first, once found (empty: none), and
  // the one the next press shows.
  std::optional<std::vector<Framing>> found;
  std::size_t next = 0;
  // Every search not yet finished, also those whose answer will be dropped: the window waits for
  // them before it goes, since each posts its answer to it.
  std::vector<std::future<void>> workers;

  ~FaceSearch() {
    for (std::future<void>& worker : workers) {
      worker.wait();
    }
  }
  static bool finished(const std::future<void>& worker) {
    return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  // Lets go of the searches that are done.
  void dropFinishedWorkers() { std::erase_if(workers, finished); }
  bool workersRunning() const { return !std::all_of(workers.begin(), workers.end(), finished); }
};
