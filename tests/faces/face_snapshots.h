// Snapshot-like photos made from dlib's example faces: one labelled head and shoulders from a
// PASCAL VOC picture, scaled and placed off-centre on a room without people (one of dlib's video
// frames), saved as a JPEG that may carry an EXIF turn. The tests and the benchmark both judge the
// face detector and the framing on them.
#pragma once

#include <string>
#include <vector>

#include "faces/face_box.h"
#include "imaging/toolkit.h"

struct SnapshotRecipe {
  std::string name;
  std::string source;  // a picture of dlib's examples/faces
  int faceLeft = 0;    // the labelled box to take, by its left and top in source
  int faceTop = 0;
  int width = 0;  // the snapshot, upright
  int height = 0;
  double faceShare = 0.25;  // the face's width as a share of the snapshot's width
  double centreX = 0.5;     // where the face's centre goes, as shares of the snapshot's sides
  double centreY = 0.4;
  int orientation = 1;  // the EXIF orientation written: 1 (none), 3, 6 or 8
};

// A picture without any face: a video frame of an empty room, enlarged to width × height.
struct EmptyRecipe {
  std::string name;
  std::string frame;  // a picture of dlib's examples/video_frames
  int width = 0;
  int height = 0;
};

// The folder made by scripts/dlib-data.
std::string dlibDataFolder();

// Writes the snapshot as a JPEG at path and returns the labelled face's box in the upright
// snapshot's pixels. Throws std::runtime_error when the recipe names no labelled face.
FaceBox makeSnapshot(const SnapshotRecipe& recipe, const std::string& path);

// Writes the empty picture as a JPEG at path.
void makeEmptyPicture(const EmptyRecipe& recipe, const std::string& path);

// Snapshot recipes at the given size (portrait when height > width), over every labelled face
// large enough to be a caller's photo, in several places and sizes. For the benchmark's figures.
std::vector<SnapshotRecipe> allSnapshotRecipes(int width, int height);

// The share of face's width that falls inside the 160-pixel square the framing shows, and the
// face's width as a share of the square's side, both measured in the picture (upright, before
// enlarging) of the given size.
struct SquareFit {
  double inside = 0;  // 1 when the whole face is in the square
  double fill = 0;    // face width / square side
};
struct Framing;
SquareFit fitInSquare(BitmapSize picture, const Framing& framing, const FaceBox& face);
