// The geometry of the photo being edited, as pure functions shared by the window and the
// command-line tool: enlarging a small picture, the working size for a zoom position, the crop
// origin for a pan position, line and page steps, and the 160 × 160 crop.
//
// Arithmetic is in double precision, evaluated in the order written, and converted to integers by
// truncation toward zero, so that both front ends pick exactly the same pixels.
#pragma once

#include <string>

#include "imaging/photo_side.h"  // kPhotoSide: the side of a stored photo and of the preview
#include "imaging/toolkit.h"

inline constexpr int kMaxZoomFactor = 5;      // zoom 100 shows the picture five times the fit
inline constexpr int kMaxZoomPosition = 100;  // zoom positions run from 0 to this
inline constexpr int kMaxPanPosition = 100;   // pan positions run from 0 to this
inline constexpr int kLineStep = 2;           // pixels per scroll-bar arrow click
inline constexpr int kPageStep = 20;          // pixels per scroll-bar page click

// The size a freshly decoded picture is enlarged to so that its shorter side becomes 160; the
// size itself when that side is already 160 or more.
BitmapSize enlargedSize(BitmapSize picture);

// Whether a picture of this decoded size can be shown at every zoom position: its working
// picture at the largest zoom, after enlargement, stays within the toolkit's pixel limit. The user
// can always drag the slider there, so a picture that passes this never runs out of pixels.
// The answer does not change when the sides are swapped.
bool fitsEveryZoom(BitmapSize decoded);

// The reason a picture that fails fitsEveryZoom is refused.
inline constexpr const char* kPictureTooLarge = "The picture is too large.";

// Throws PLTextException (kToolkitErrNoMemory, kPictureTooLarge) unless fitsEveryZoom.
void requireFitsEveryZoom(BitmapSize decoded);

// Size of the working picture for a zoom position 0..100: the shorter side fits 160 at 0 and is
// five times that at 100; neither side goes below 160.
BitmapSize workingSizeForZoom(BitmapSize picture, int zoomPosition);

// Origin of the crop along one axis of the working picture (extent pixels long) for a pan
// position 0..100, a percentage of the overflow beyond 160.
int cropOriginForPan(int extent, int panPosition);

// An origin pulled back so that a 160-pixel crop starting there fits in extent (0 when the
// extent is smaller than 160).
int clampCropOrigin(int origin, int extent);

// Result of a line or page step: the new origin and the pan position it corresponds to.
struct PanStep {
  int origin = 0;
  int position = 0;  // -1 from stepForward when the origin was already at the end
};

// A step toward the start (left or up) by step pixels. At origin 0 nothing moves and the
// position is 0.
PanStep stepBack(int origin, int extent, int step);

// A step toward the end (right or down) by step pixels; position -1 and the origin unchanged when
// the origin is already at the end.
PanStep stepForward(int origin, int extent, int step);

// The rectangle of the working picture that the preview shows: columns left..right-1, rows
// top..bottom-1.
struct CropRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const CropRect&, const CropRect&) = default;
};
CropRect previewCropRect(BitmapSize working, int cropX, int top);

// The rectangle a photo's final crop cuts from its working picture at pan positions panX and panY
// (the horizontal origin pulled back to fit, as the preview's is).
CropRect cropRectForPan(BitmapSize working, int panX, int panY);
