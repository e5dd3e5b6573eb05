#include "editing/photo_geometry.h"

// The steps that touch pixels; the arithmetic they follow lives in photo_geometry.cpp.

void decodeAndEnlarge(const std::string& path, ToolkitBitmap& picture) {
  ToolkitBitmap decoded;
  decodeImageFile(path, decoded, requireFitsEveryZoom);
  const BitmapSize size = bitmapSize(decoded);
  const BitmapSize target = enlargedSize(size);
  if (target != size) {
    ToolkitBitmap scaled;
    copyBitmap(scaled, decoded, 32);
    resizeBitmap(scaled, target.width, target.height);
    copyBitmap(decoded, scaled, 0);
  }
  swapBitmaps(picture, decoded);
}

void scaleForZoom(const ToolkitBitmap& picture, int zoomPosition, ToolkitBitmap& working) {
  const BitmapSize size = workingSizeForZoom(bitmapSize(picture), zoomPosition);
  copyBitmap(working, picture, 32);
  resizeBitmap(working, size.width, size.height);
}
