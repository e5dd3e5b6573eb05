// The faces of a picture as framings, for the window and the command-line tool alike.
#include "session/face_search.h"

#include "faces/face_finder.h"

std::vector<FaceFraming> findFaceFramings(const ToolkitBitmap& enlarged, BitmapSize upright) {
  return frameFaces(findFaces(enlarged), bitmapSize(enlarged), upright);
}
