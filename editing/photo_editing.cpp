// Reading an image file into a photo's starting picture; the arithmetic it follows lives in
// photo_geometry.cpp.
#include "editing/photo_editing.h"

#include "editing/photo_geometry.h"

void decodeAndEnlarge(const std::string& path, ToolkitBitmap& picture,
                      const PictureSizeCheck& alsoCheck) {
  // Decoded at 32 bits, the depth every zoom reads, so that a large photo is held once and never
  // widened again.
  ToolkitBitmap decoded;
  decodeImageFileAt32(path, decoded, [&alsoCheck](BitmapSize size) {
    requireFitsEveryZoom(size);
    if (alsoCheck) {
      alsoCheck(size);
    }
  });
  // The phone shows no transparency: what a viewer shows, the picture over white, is what the
  // preview, the records and the command-line crop all start from.
  flattenOntoWhite(decoded);
  const BitmapSize size = bitmapSize(decoded);
  const BitmapSize target = enlargedSize(size);
  if (target != size) {
    resizeBitmap(decoded, target.width, target.height);
  }
  swapBitmaps(picture, decoded);
}
