// The arithmetic of the photo being edited: enlarging, zoom, pan, steps and the crop.
#include "editing/photo_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSide = kPhotoSide;

// Share of the overflow beyond the crop side that one pan position stands for.
double overflowPerPosition(int extent) {
  return extent > kPhotoSide ? (extent - kPhotoSide) * 0.01 : 0.0;
}

// Pan position of an origin, truncated toward zero. An extent without overflow has only
// position 0 (the division would otherwise be by zero).
int positionOfOrigin(int origin, int extent) {
  if (extent <= kPhotoSide) {
    return 0;
  }
  return static_cast<int>(origin / (extent - kSide) * 100.0);
}

// A size kept in double precision, each side already truncated toward zero, so that a side too
// large for an int can still be looked at.
struct ExtentD {
  double width;
  double height;
};

ExtentD enlargedExtent(ExtentD picture) {
  const double w = picture.width;
  const double h = picture.height;
  if (w <= 0 || h <= 0) {
    return picture;
  }
  if (w > h) {
    if (h >= kSide) {
      return picture;
    }
    return {std::max(std::trunc(kSide / h * w), kSide), kSide};
  }
  if (w >= kSide) {
    return picture;
  }
  return {kSide, std::max(std::trunc(kSide / w * h), kSide)};
}

ExtentD workingExtent(ExtentD picture, int zoomPosition) {
  const double w = picture.width;
  const double h = picture.height;
  const double shorter = w < h ? w : h;
  if (shorter <= 0) {
    return {kSide, kSide};
  }
  const double fit = kSide / shorter;
  const double perPosition = (fit * kMaxZoomFactor - fit) * 0.01;
  const double factor = fit + zoomPosition * perPosition;
  double height = h * factor;
  if (!(height > kSide)) {
    height = kSide;
  }
  double width = w * factor;
  if (!(width > kSide)) {
    width = kSide;
  }
  return {std::trunc(width), std::trunc(height)};
}

ExtentD extentOf(BitmapSize size) {
  return {static_cast<double>(size.width), static_cast<double>(size.height)};
}

BitmapSize sizeOf(ExtentD extent) {
  return {static_cast<int>(extent.width), static_cast<int>(extent.height)};
}

}  // namespace

BitmapSize enlargedSize(BitmapSize picture) {
  return sizeOf(enlargedExtent(extentOf(picture)));
}

BitmapSize workingSizeForZoom(BitmapSize picture, int zoomPosition) {
  return sizeOf(workingExtent(extentOf(picture), zoomPosition));
}

bool fitsEveryZoom(BitmapSize decoded) {
  // The working picture grows with the zoom, so the one at the largest zoom is the largest the
  // picture will ever need; enlarging never makes a picture smaller.
  const ExtentD largest = workingExtent(enlargedExtent(extentOf(decoded)), kMaxZoomPosition);
  return largest.width * largest.height <= static_cast<double>(kMaxBitmapPixels);
}

void requireFitsEveryZoom(BitmapSize decoded) {
  if (!fitsEveryZoom(decoded)) {
    throw PLTextException(kToolkitErrNoMemory, kPictureTooLarge);
  }
}

int cropOriginForPan(int extent, int panPosition) {
  const int origin = static_cast<int>(panPosition * overflowPerPosition(extent));
  if (origin > extent) {
    return extent <= kPhotoSide ? 0 : extent - kPhotoSide;
  }
  return origin;
}

int clampCropOrigin(int origin, int extent) {
  if (extent - origin < kPhotoSide) {
    return std::max(extent - kPhotoSide, 0);
  }
  return origin;
}

PanStep stepBack(int origin, int extent, int step) {
  if (origin == 0) {
    return {0, 0};
  }
  const int moved = origin - step > 0 ? origin - step : 0;
  return {moved, positionOfOrigin(moved, extent)};
}

PanStep stepForward(int origin, int extent, int step) {
  const int limit = extent - kPhotoSide;
  if (origin >= limit) {
    return {origin, -1};
  }
  const int moved = std::min(limit, origin + step);
  return {moved, positionOfOrigin(moved, extent)};
}

CropRect previewCropRect(BitmapSize working, int cropX, int top) {
  return {cropX, top, std::min(working.width, cropX + kPhotoSide),
          std::min(working.height, top + kPhotoSide)};
}

CropRect cropRectForPan(BitmapSize working, int panX, int panY) {
  return previewCropRect(working,
                         clampCropOrigin(cropOriginForPan(working.width, panX), working.width),
                         cropOriginForPan(working.height, panY));
}
