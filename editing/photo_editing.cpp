#include "editing/photo_geometry.h"

// The steps that touch pixels; the arithmetic they follow lives in photo_geometry.cpp.

void decodeAndEnlarge(const std::string& path, ToolkitBitmap& picture) {
  ToolkitBitmap decoded;
  decodeImageFile(path, decoded);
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

void cropForZoomAndPan(const ToolkitBitmap& picture, int zoomPosition, int panX, int panY,
                       ToolkitBitmap& crop) {
  ToolkitBitmap working;
  scaleForZoom(picture, zoomPosition, working);
  const BitmapSize size = bitmapSize(working);
  const int left = clampCropOrigin(cropOriginForPan(size.width, panX), size.width);
  const int top = cropOriginForPan(size.height, panY);
  const CropRect rect = previewCropRect(size, left, top);
  cropBitmap(working, rect.left, rect.top, rect.right, rect.bottom);
  swapBitmaps(crop, working);
}
