// Reading an image file into a photo's starting picture, or straight into its final crop; the
// arithmetic it follows lives in photo_geometry.cpp.
#include "editing/photo_editing.h"

#include <optional>

#include "editing/photo_editor.h"
#include "editing/photo_geometry.h"

namespace {

PictureSizeCheck fullCheck(const PictureSizeCheck& alsoCheck) {
  return [&alsoCheck](BitmapSize size) {
    requireFitsEveryZoom(size);
    if (alsoCheck) {
      alsoCheck(size);
    }
  };
}

// The decoded picture made into the starting picture.
void flattenAndEnlarge(ToolkitBitmap& decoded) {
  // The phone shows no transparency: what a viewer shows, the picture over white, is what the
  // preview, the records and the command-line crop all start from.
  flattenOntoWhite(decoded);
  const BitmapSize size = bitmapSize(decoded);
  const BitmapSize target = enlargedSize(size);
  if (target != size) {
    resizeBitmap(decoded, target.width, target.height);
  }
}

}  // namespace

void decodeAndEnlarge(const std::string& path, ToolkitBitmap& picture,
                      const PictureSizeCheck& alsoCheck) {
  // Decoded at 32 bits, the depth every zoom reads, so that a large photo is held once and never
  // widened again.
  ToolkitBitmap decoded;
  decodeImageFileAt32(path, decoded, fullCheck(alsoCheck));
  flattenAndEnlarge(decoded);
  swapBitmaps(picture, decoded);
}

void decodeFinalCrop(const std::string& path, int zoom, int panX, int panY, ToolkitBitmap& crop,
                     const PictureSizeCheck& alsoCheck) {
  // The part finalCrop cuts from the working picture, for a picture that is its own starting
  // picture: one that needs enlarging is resized twice, which the decoder's rows cannot go
  // through. A crop finalCrop would refuse is left to it, so that it fails as it always has.
  const ResizedPartChoice choosePart = [&](BitmapSize size) -> std::optional<ResizedPart> {
    if (enlargedSize(size) != size) {
      return std::nullopt;
    }
    const BitmapSize working = workingSizeForZoom(size, zoom);
    const CropRect rect = cropRectForPan(working, panX, panY);
    if (rect.left < 0 || rect.top < 0 || rect.right > working.width ||
        rect.bottom > working.height || rect.left >= rect.right || rect.top >= rect.bottom) {
      return std::nullopt;
    }
    return ResizedPart{working, rect.left, rect.top, rect.right, rect.bottom};
  };
  ToolkitBitmap decoded;
  if (decodeImageFileAt32OrPart(path, decoded, fullCheck(alsoCheck), choosePart)) {
    // A JPEG has no transparency to flatten.
    swapBitmaps(crop, decoded);
    return;
  }
  flattenAndEnlarge(decoded);
  PhotoEditor::finalCrop(decoded, zoom, panX, panY, crop);
}
