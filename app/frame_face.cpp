// The Frame Face button: the photo being edited framed on its faces, largest first, found on a
// worker thread so that the window keeps answering while a large picture is searched.
#include "app/frame_face.h"

#include <new>
#include <string>
#include <utility>

#include "app/resources.h"
#include "session/face_search.h"

namespace {

// The faces' framings of picture, or why they could not be found.
std::pair<std::vector<Framing>, std::string> searchFaces(const ToolkitBitmap& picture) {
  std::vector<Framing> framings;
  try {
    // The window holds the picture as the crop takes it, enlarged when small: its faces are
    // framed in its own pixels.
    for (const FaceFraming& face : findFaceFramings(picture, bitmapSize(picture))) {
      framings.push_back(face.framing);
    }
  } catch (const PLTextException& failure) {
    return {{}, failure.text()};
  } catch (const std::bad_alloc&) {
    return {{}, "Out of memory"};
  }
  return {std::move(framings), {}};
}

// A search that ran out of memory, as the window reports a picture it could not prepare.
SessionError searchFailure(const std::string& reason) {
  return SessionError(SessionError::Kind::kNoMemory, reason, reason);
}

}  // namespace

bool CPhotoEditorDlg::lookingForFaces() const {
  return faces_->searching || faces_->workersRunning();
}

void CPhotoEditorDlg::OnFrameFace() {
  const std::optional<std::size_t> edited = session_.editedPosition();
  if (!edited || !editor().editing() || faces_->searching) {
    return;
  }
  if (faces_->found) {
    frameNextFace();
    return;
  }
  // The search works on a copy of its own: the photo may be replaced or removed meanwhile.
  auto picture = std::make_shared<ToolkitBitmap>();
  try {
    copyBitmap(*picture, *editor().picture(), 32);
  } catch (const PLTextException& failure) {
    reportToolkitFailure(searchFailure(failure.text()));
    return;
  } catch (const std::bad_alloc&) {
    reportToolkitFailure(searchFailure("Out of memory"));
    return;
  }
  faces_->dropFinishedWorkers();
  faces_->searching = true;
  ShowBusyCursor(true);
  const unsigned generation = faces_->generation;
  faces_->workers.push_back(std::async(std::launch::async, [this, picture, generation] {
    auto [framings, failure] = searchFaces(*picture);
    PostCall([this, generation, framings = std::move(framings), failure = std::move(failure)] {
      takeFoundFaces(generation, framings, failure);
    });
  }));
}

void CPhotoEditorDlg::takeFoundFaces(unsigned generation, std::vector<Framing> framings,
                                     const std::string& failure) {
  if (generation != faces_->generation) {
    return;  // the photo or its picture changed since the search began
  }
  faces_->searching = false;
  ShowBusyCursor(false);
  if (!failure.empty()) {
    reportToolkitFailure(searchFailure(failure));
    return;
  }
  faces_->found = std::move(framings);
  faces_->next = 0;
  frameNextFace();
}

void CPhotoEditorDlg::frameNextFace() {
  const std::vector<Framing>& found = *faces_->found;
  if (found.empty()) {
    showFaceNote("No face found");
    return;
  }
  const Framing framing = found[faces_->next];
  faces_->next = (faces_->next + 1) % found.size();
  try {
    session_.frame(framing.zoom, framing.panX, framing.panY);
  } catch (const SessionError& failure) {
    reportToolkitFailure(failure);
    return;
  }
  // The controls show the framing as if the user had moved them there.
  item<ui::Trackbar>(IDC_ZOOM)->SetPos(framing.zoom);
  showZoomValue(framing.zoom);
  item<ui::ScrollBar>(IDC_PAN_HORIZONTAL)->SetScrollPos(framing.panX, true);
  item<ui::ScrollBar>(IDC_PAN_VERTICAL)->SetScrollPos(framing.panY, true);
  showPanValue(true, framing.panX);
  showPanValue(false, framing.panY);
  showFaceNote("");
  repaintWindow();
}

void CPhotoEditorDlg::forgetFaces() {
  ++faces_->generation;
  faces_->found.reset();
  faces_->next = 0;
  if (faces_->searching) {
    faces_->searching = false;
    ShowBusyCursor(false);
  }
  showFaceNote("");
  GetDlgItem(IDC_FRAME_FACE)->EnableWindow(editor().editing());
}

void CPhotoEditorDlg::showFaceNote(const std::string& text) {
  if (GetDlgItemText(IDC_FACE_NOTE) != text) {
    SetDlgItemText(IDC_FACE_NOTE, text);
  }
}
