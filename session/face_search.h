// Framing a photo on its faces: the faces found in a picture, each turned into the zoom and pan
// that show it as head and shoulders. The window's Frame Face button and the command-line tool's
// --frame face both frame through this, so that they choose the same square for the same picture.
#pragma once

#include <optional>
#include <vector>

#include "editing/face_framing.h"
#include "imaging/toolkit.h"

// The faces of enlarged (the picture as the crop takes it: upright, enlarged when small), largest
// first, each with its framing, in the pixels of the upright picture before enlarging (of size
// upright); empty when there is none. It touches no session, so a worker thread may run it on a
// picture of its own. Throws PLTextException (kToolkitErrNoMemory) when the search runs out of
// memory.
std::vector<FaceFraming> findFaceFramings(const ToolkitBitmap& enlarged, BitmapSize upright);

// The largest face of enlarged with its framing, as findFaceFramings gives it first, or none. It
// searches less when the largest face is found quickly, so a batch of photos takes this.
std::optional<FaceFraming> findLargestFaceFraming(const ToolkitBitmap& enlarged,
                                                  BitmapSize upright);
