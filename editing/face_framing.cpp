// The zoom and pan that frame a face box as head and shoulders in the 160 × 160 square.
#include "editing/face_framing.h"

#include <cmath>
#include <vector>

#include "editing/photo_geometry.h"

namespace {

// The position 0..last whose value is nearest target; the lower one on a tie.
template <class ValueOf>
int nearestPosition(int last, double target, ValueOf valueOf) {
  int best = 0;
  double bestDistance = std::abs(valueOf(0) - target);
  for (int position = 1; position <= last; ++position) {
    const double distance = std::abs(valueOf(position) - target);
    if (distance < bestDistance) {
      best = position;
      bestDistance = distance;
    }
  }
  return best;
}

// The pan position along an axis extent pixels long whose crop origin is nearest origin.
int panTowards(int extent, double origin) {
  if (extent <= kPhotoSide) {
    return kMaxPanPosition / 2;
  }
  return nearestPosition(kMaxPanPosition, origin, [extent](int position) {
    return static_cast<double>(clampCropOrigin(cropOriginForPan(extent, position), extent));
  });
}

// A box on the enlarged picture in the pixels of the upright picture before enlarging.
FaceBox inUprightPixels(const FaceBox& box, BitmapSize enlarged, BitmapSize upright) {
  const double sx = static_cast<double>(upright.width) / enlarged.width;
  const double sy = static_cast<double>(upright.height) / enlarged.height;
  const auto scaled = [](int value, double scale) {
    return static_cast<int>(std::lround(value * scale));
  };
  return {scaled(box.x, sx), scaled(box.y, sy), scaled(box.width, sx), scaled(box.height, sy)};
}

}  // namespace

Framing frameFace(BitmapSize picture, const FaceBox& face) {
  // Everything the geometry does starts from the enlarged picture: the face is measured there.
  const BitmapSize enlarged = enlargedSize(picture);
  const double toEnlargedX = static_cast<double>(enlarged.width) / picture.width;
  const double toEnlargedY = static_cast<double>(enlarged.height) / picture.height;
  const double faceWidth = face.width * toEnlargedX;

  Framing framing;
  framing.zoom = nearestPosition(kMaxZoomPosition, kFramedFaceWidth, [&](int zoom) {
    return faceWidth * workingSizeForZoom(enlarged, zoom).width / enlarged.width;
  });

  const BitmapSize working = workingSizeForZoom(enlarged, framing.zoom);
  const double toWorkingX = toEnlargedX * working.width / enlarged.width;
  const double toWorkingY = toEnlargedY * working.height / enlarged.height;
  const double centreX = (face.x + face.width / 2.0) * toWorkingX;
  const double eyesY = (face.y + face.height * kEyeLineInBox) * toWorkingY;
  framing.panX = panTowards(working.width, centreX - kPhotoSide / 2.0);
  framing.panY = panTowards(working.height, eyesY - kFramedEyeRow);
  return framing;
}

BitmapSize uprightSize(BitmapSize stored, BitmapSize enlarged) {
  // Enlarging keeps the sides' order, and a turned picture has them the other way round: only
  // one of the two can have become the enlarged picture (a square is the same either way).
  return enlargedSize(stored) == enlarged ? stored : BitmapSize{stored.height, stored.width};
}

std::vector<FaceFraming> frameFaces(const std::vector<FaceBox>& faces, BitmapSize enlarged,
                                    BitmapSize upright) {
  std::vector<FaceFraming> framings;
  framings.reserve(faces.size());
  for (const FaceBox& found : faces) {
    const FaceBox face = inUprightPixels(found, enlarged, upright);
    framings.push_back({face, frameFace(upright, face)});
  }
  return framings;
}
