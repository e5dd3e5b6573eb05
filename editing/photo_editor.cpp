// The photo being edited: its working and preview pictures kept in step with zoom and pan.
#include "editing/photo_editor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The 160 × 160 part of working with its left edge at left (pulled back to fit) and its top at
// top.
void cropOf(const ToolkitBitmap& working, int left, int top, ToolkitBitmap& crop) {
  const BitmapSize size = bitmapSize(working);
  // Only left is clamped here; top has to come from cropOriginForPan, which for a pan of 0 to 100
  // leaves room for the crop.
  const CropRect rect = previewCropRect(size, clampCropOrigin(left, size.width), top);
  cropBitmapInto(working, crop, rect.left, rect.top, rect.right, rect.bottom);
}

// picture at 32 bits: the picture itself (a decoded photo always is), or its conversion in
// scratch (the small 8-bit pictures of an opened database).
const ToolkitBitmap& pictureAt32(const ToolkitBitmap& picture, ToolkitBitmap& scratch) {
  // The result may refer to either argument, so scratch has to live as long as the result is used.
  if (picture.bitsPerPixel() == 32) {
    return picture;
  }
  copyBitmap(scratch, picture, 32);
  return scratch;
}

// The working picture of picture for zoom, made into working.
void workingForZoom(const ToolkitBitmap& picture, int zoom, ToolkitBitmap& working) {
  // Scaling starts from the full picture each time, never from the previous working picture, so
  // repeated zooming loses no detail.
  const BitmapSize size = workingSizeForZoom(bitmapSize(picture), zoom);
  ToolkitBitmap scratch;
  resizeBitmapInto(pictureAt32(picture, scratch), working, size.width, size.height);
}

}  // namespace

// Both pictures are built in locals and swapped in only once they are complete, so a throw leaves
// the members alone. A 400 × 300 picture at zoom 0 gives a 213 × 160 working picture; pan 50 then
// puts cropX at 26, half of the 53 spare columns, truncated.
void PhotoEditor::edit(ToolkitBitmap& picture, int zoom, int panX, int panY) {
  ToolkitBitmap working;
  workingForZoom(picture, zoom, working);
  const int cropX = cropOriginForPan(working.width(), panX);
  const int cropY = cropOriginForPan(working.height(), panY);
  ToolkitBitmap preview;
  cropOf(working, cropX, cropY, preview);
  // The reduced copy is tied to the picture's address: setZoom passes the same picture and keeps
  // it.
  if (picture_ != &picture) {
    reduced_ = ToolkitBitmap();
  }
  picture_ = &picture;
  zoom_ = zoom;
  panX_ = panX;
  panY_ = panY;
  swapBitmaps(working_, working);
  swapBitmaps(preview_, preview);
  cropX_ = clampCropOrigin(cropX, working_.width());
  cropY_ = cropY;
}

void PhotoEditor::clear() {
  picture_ = nullptr;
  reduced_ = ToolkitBitmap();
  working_ = ToolkitBitmap();
  preview_ = ToolkitBitmap();
}

void PhotoEditor::resetPositions() {
  zoom_ = 0;
  panX_ = 0;
  panY_ = 0;
  cropX_ = 0;
  cropY_ = 0;
}

void PhotoEditor::setZoom(int zoom) {
  if (picture_ == nullptr) {
    zoom_ = zoom;
    return;
  }
  edit(*picture_, zoom, panX_, panY_);
}

void PhotoEditor::panTo(PanAxis axis, int position) {
  // The position is stored before the check, so it is kept even without a picture.
  setPanPosition(axis, position);
  if (picture_ == nullptr) {
    return;
  }
  if (axis == PanAxis::Horizontal) {
    cropX_ = cropOriginForPan(working_.width(), position);
  } else {
    cropY_ = cropOriginForPan(working_.height(), position);
  }
}

void PhotoEditor::setPanPosition(PanAxis axis, int position) {
  (axis == PanAxis::Horizontal ? panX_ : panY_) = position;
}

int PhotoEditor::stepCrop(PanAxis axis, int pixels) {
  if (picture_ == nullptr) {
    return 0;
  }
  const bool horizontal = axis == PanAxis::Horizontal;
  int& origin = horizontal ? cropX_ : cropY_;
  const int extent = horizontal ? working_.width() : working_.height();
  // Both step functions take a positive distance. With an extent of 213, a step of 20 from origin
  // 26 gives origin 46 and position 86 (46 / 53, truncated); the next stops at 53 and position
  // 100, and one more returns -1.
  const PanStep moved =
      pixels < 0 ? stepBack(origin, extent, -pixels) : stepForward(origin, extent, pixels);
  if (moved.position >= 0) {
    origin = moved.origin;
  }
  return moved.position;
}

void PhotoEditor::updatePreview() {
  if (picture_ == nullptr) {
    return;
  }
  ToolkitBitmap preview;
  // The top row comes from panY_, not cropY_, so the two can differ slightly: in an extent of 213,
  // origin 46 has position 86, which maps back to row 45.
  cropOf(working_, cropX_, cropOriginForPan(working_.height(), panY_), preview);
  swapBitmaps(preview_, preview);
  cropX_ = clampCropOrigin(cropX_, working_.width());
}

void PhotoEditor::finalize() {
  if (picture_ == nullptr) {
    return;
  }
  ToolkitBitmap crop;
  finalCrop(*picture_, zoom_, panX_, panY_, crop);
  // The finished photo at zoom and pan 0 is made aside too, so that a failure changes nothing.
  PhotoEditor finished;
  // finished points at the local crop, so only its pictures and origins are taken over; picture_
  // keeps pointing at the caller's bitmap.
  finished.edit(crop, 0, 0, 0);
  swapBitmaps(*picture_, crop);
  resetPositions();
  swapBitmaps(working_, finished.working_);
  swapBitmaps(preview_, finished.preview_);
  cropX_ = finished.cropX_;
  cropY_ = finished.cropY_;
  // The address is unchanged although the pixels are new, so edit would not notice that this copy
  // is stale.
  reduced_ = ToolkitBitmap();
}

void PhotoEditor::previewZoomApproximately(int zoom) {
  if (picture_ == nullptr) {
    return;
  }
  const BitmapSize full = bitmapSize(*picture_);
  if (reduced_.empty()) {
    const int shorter = std::min(full.width, full.height);
    // A 1280 × 640 picture is reduced to 640 × 320; one whose shorter side is already within the
    // limit keeps its size.
    const double scale = shorter > kReducedSide ? static_cast<double>(kReducedSide) / shorter : 1.0;
    ToolkitBitmap scratch;
    ToolkitBitmap reduced;
    resizeBitmapInto(pictureAt32(*picture_, scratch), reduced,
                     std::max(1, static_cast<int>(full.width * scale)),
                     std::max(1, static_cast<int>(full.height * scale)));
    swapBitmaps(reduced_, reduced);
  }
  // The crop the zoom would show, mapped onto the reduced copy and scaled to the preview's size.
  const BitmapSize working = workingSizeForZoom(full, zoom);
  const int left = clampCropOrigin(cropOriginForPan(working.width, panX_), working.width);
  const CropRect crop = previewCropRect(working, left, cropOriginForPan(working.height, panY_));
  // With that picture at zoom 100 the working size would be 1600 × 800, so sx is 0.4 and a
  // 160-pixel crop at pan 0 covers 64 reduced columns.
  const double sx = static_cast<double>(reduced_.width()) / working.width;
  const double sy = static_cast<double>(reduced_.height()) / working.height;
  // The far edges round up and the near ones down, so partly covered pixels are included and at
  // least one row and column remain.
  const int right = std::clamp(static_cast<int>(std::ceil(crop.right * sx)), 1, reduced_.width());
  const int bottom =
      std::clamp(static_cast<int>(std::ceil(crop.bottom * sy)), 1, reduced_.height());
  const int fromLeft = std::min(static_cast<int>(crop.left * sx), right - 1);
  const int fromTop = std::min(static_cast<int>(crop.top * sy), bottom - 1);
  ToolkitBitmap preview;
  cropBitmapInto(reduced_, preview, fromLeft, fromTop, right, bottom);
  resizeBitmap(preview, crop.right - crop.left, crop.bottom - crop.top);
  swapBitmaps(preview_, preview);
}

void PhotoEditor::finalCrop(const ToolkitBitmap& picture, int zoom, int panX, int panY,
                            ToolkitBitmap& crop) {
  ToolkitBitmap working;
  workingForZoom(picture, zoom, working);
  const CropRect rect = cropRectForPan(bitmapSize(working), panX, panY);
  // Cropping into a local leaves the caller's crop untouched if the toolkit throws.
  ToolkitBitmap out;
  cropBitmapInto(working, out, rect.left, rect.top, rect.right, rect.bottom);
  swapBitmaps(crop, out);
}
