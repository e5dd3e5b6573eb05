// The faces of a picture as framings, for the window and the command-line tool alike.
#include "session/face_search.h"

#include "faces/face_finder.h"

std::vector<FaceFraming> findFaceFramings(const ToolkitBitmap& enlarged, BitmapSize upright) {
  return frameFaces(findFaces(enlarged), bitmapSize(enlarged), upright);
}

std::optional<FaceFraming> findLargestFaceFraming(const ToolkitBitmap& enlarged,
                                                  BitmapSize upright) {
  FaceSearchOptions largest;
  largest.largestOnly = true;
  std::vector<FaceBox> faces = findFaces(enlarged, largest);
  if (faces.empty()) {
    return std::nullopt;
  }
  faces.resize(1);
  return frameFaces(faces, bitmapSize(enlarged), upright).front();
}
