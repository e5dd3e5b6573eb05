#include "editing/photo_geometry.h"

#include <algorithm>

namespace {

constexpr double kSide = kCropSide;

// Share of the overflow beyond the crop side that one pan position stands for.
double overflowPerPosition(int extent) {
  return extent > kCropSide ? (extent - kCropSide) * 0.01 : 0.0;
}

// Pan position of an origin, truncated toward zero. An extent without overflow has only
// position 0 (the division would otherwise be by zero).
int positionOfOrigin(int origin, int extent) {
  if (extent <= kCropSide) {
    return 0;
  }
  return static_cast<int>(origin / (extent - kSide) * 100.0);
}

}  // namespace

BitmapSize enlargedSize(BitmapSize picture) {
  const int w = picture.width;
  const int h = picture.height;
  if (w <= 0 || h <= 0) {
    return picture;
  }
  if (w > h) {
    if (h >= kCropSide) {
      return picture;
    }
    const int newWidth = static_cast<int>(kSide / h * w);
    return {std::max(newWidth, kCropSide), kCropSide};
  }
  if (w >= kCropSide) {
    return picture;
  }
  const int newHeight = static_cast<int>(kSide / w * h);
  return {kCropSide, std::max(newHeight, kCropSide)};
}

BitmapSize workingSizeForZoom(BitmapSize picture, int zoomPosition) {
  const int w = picture.width;
  const int h = picture.height;
  const int shorter = w < h ? w : h;
  if (shorter <= 0) {
    return {kCropSide, kCropSide};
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
  return {static_cast<int>(width), static_cast<int>(height)};
}

int cropOriginForPan(int extent, int panPosition) {
  const int origin = static_cast<int>(panPosition * overflowPerPosition(extent));
  if (origin > extent) {
    return extent <= kCropSide ? 0 : extent - kCropSide;
  }
  return origin;
}

int clampCropOrigin(int origin, int extent) {
  if (extent - origin < kCropSide) {
    return std::max(extent - kCropSide, 0);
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
  const int limit = extent - kCropSide;
  if (origin >= limit) {
    return {origin, -1};
  }
  const int moved = std::min(limit, origin + step);
  return {moved, positionOfOrigin(moved, extent)};
}

CropRect previewCropRect(BitmapSize working, int cropX, int top) {
  return {cropX, top, std::min(working.width, cropX + kCropSide),
          std::min(working.height, top + kCropSide)};
}
