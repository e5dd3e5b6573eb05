// The photo being edited: a picture, its zoom and pan positions, the working picture (the photo
// at 32 bits per pixel, scaled for the zoom), the crop origin within it and the 160 × 160 preview.
// The window maps its slider and scroll bars onto these calls and paints preview(); the
// command-line tool sets a zoom and pan and takes the preview, so both choose the same pixels.
//
// Every call that builds pictures throws PLTextException when the toolkit fails (a zoom too
// large for memory) and then leaves the editor exactly as it was.
#pragma once

#include <cstdint>

#include "editing/photo_geometry.h"
#include "imaging/toolkit.h"

enum class PanAxis { Horizontal, Vertical };

class PhotoEditor {
 public:
  // Edits picture at a zoom position and pan positions: builds the working and preview pictures,
  // with the crop origin at the pan positions. picture is not owned; it must stay alive, and
  // change only through finalize, while it is edited.
  void edit(ToolkitBitmap& picture, int zoom, int panX, int panY);
  // Nothing edited: drops the working and preview pictures; the positions stay.
  void clear();

  ToolkitBitmap* picture() const { return picture_; }
  bool editing() const { return picture_ != nullptr; }
  // Empty bitmaps while nothing is edited.
  const ToolkitBitmap& working() const { return working_; }
  const ToolkitBitmap& preview() const { return preview_; }

  int zoom() const { return zoom_; }
  int pan(PanAxis axis) const { return axis == PanAxis::Horizontal ? panX_ : panY_; }
  int cropOrigin(PanAxis axis) const { return axis == PanAxis::Horizontal ? cropX_ : cropY_; }

  // Zoom, pan positions and crop origin back to 0, without building anything: the pictures
  // stay as they are until the next call that builds.
  void resetPositions();

  // Rescales the picture for a zoom position 0..100. The pan positions stay, the crop origin
  // follows them and the preview is made again. Without a picture only the position is kept.
  void setZoom(int zoom);

  // A pan position set from a thumb: the crop origin moves to it. The preview is not made again
  // (updatePreview does that).
  void panTo(PanAxis axis, int position);
  // A pan position set without moving the crop origin: a bar sent to its start or end, or a
  // step's position put back into the bar's range.
  void setPanPosition(PanAxis axis, int position);
  // Moves the crop origin by a line or page step of pixels (negative toward the start) and
  // returns the pan position that corresponds to the new origin, without setting it. A step
  // toward the end from the end moves nothing and returns -1; without a picture nothing moves
  // and the answer is 0.
  int stepCrop(PanAxis axis, int pixels);

  // Makes the preview again: rows from the vertical pan position, columns from the stored
  // horizontal origin (pulled back so that the crop fits). Steps move the horizontal origin by
  // whole pixels and the vertical one by whole percents, as the bars show them.
  void updatePreview();

  // Shows in preview() an approximation of the preview at another zoom position, cut from a
  // reduced copy of the picture that is made once per picture: quick enough to follow a dragged
  // slider. The zoom, the working picture and the crop origin stay; the next call that builds
  // (setZoom, edit, updatePreview) makes the exact preview again.
  void previewZoomApproximately(int zoom);

  // Replaces the picture with finalCrop at the editor's zoom and pan positions (the working
  // picture is made again from them, so an origin moved by steps is rounded to its position),
  // then edits the result at zoom and pan 0.
  void finalize();

  // The crop finalize makes of a picture at a zoom and pan, 32 bits per pixel, without an
  // editor: what the command-line tool stores.
  static void finalCrop(const ToolkitBitmap& picture, int zoom, int panX, int panY,
                        ToolkitBitmap& crop);

 private:
  ToolkitBitmap* picture_ = nullptr;
  ToolkitBitmap working_;
  ToolkitBitmap preview_;
  int zoom_ = 0;
  int panX_ = 0;
  int panY_ = 0;
  int cropX_ = 0;  // left edge of the crop in the working picture
  int cropY_ = 0;  // vertical origin where vertical steps start

  // The picture at 32 bits with its shorter side at most kReducedSide, for approximate previews;
  // empty until the first one.
  static constexpr int kReducedSide = 2 * kPhotoSide;
  ToolkitBitmap reduced_;
};
