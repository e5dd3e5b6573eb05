// Finding faces in a photo with dlib's detectors. The picture is searched on a reduced copy, never
// at its full size: a 24-megapixel photo holds far more pixels than a face detector needs, and
// searching them all would take seconds.
#pragma once

#include <vector>

#include "faces/face_box.h"
#include "imaging/toolkit.h"

// Which detectors run, and on copies of which size. The defaults are what the program uses; the
// benchmark compares others.
struct FaceSearchOptions {
  // The HOG detector (built into dlib, fast) on a copy whose longer side is this long; 0 skips it
  // (and the finer copy below). It finds faces down to about a seventh of the picture's longer
  // side, at less than half the cost of searching the finer copy whole.
  int hogSide = 416;
  // Then, for smaller faces, the HOG detector on a copy whose longer side is this long, scanning
  // only the sizes finer than the first copy's, when that found nothing or every face is wanted;
  // not larger than hogSide skips it. Together the two cover what one search of this copy would.
  int hogFineSide = 640;
  // The CNN detector (the model file, slow but finds turned and half-lit faces) on a copy whose
  // longer side is this long, only when the HOG detector found nothing; 0 skips it.
  int cnnSide = 300;
  // Only the largest face is wanted: the finer copy is searched only when the first finds nothing.
  // The first face is the same either way; fewer may follow it.
  bool largestOnly = false;
};

// The faces in picture (32 bits per pixel, upright), largest first, as boxes in picture's own
// pixels clipped to it. Empty when there is none. The faces of the finer copy follow those of
// the first (a face both found is the first's): they are smaller, unless the picture's edge cut
// one of the first's. Safe to call from several threads at once. Throws PLTextException
// (kToolkitErrNoMemory) when the reduced copy cannot be allocated.
std::vector<FaceBox> findFaces(const ToolkitBitmap& picture, const FaceSearchOptions& options = {});

// Whether the CNN model was found, so that a caller can say when only the HOG detector runs.
bool faceModelAvailable();
