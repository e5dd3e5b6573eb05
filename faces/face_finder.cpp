// Faces found by dlib's detectors on a reduced copy of the picture.
#include "faces/face_finder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <dlib/image_processing/frontal_face_detector.h>

#include "faces/face_net.h"
#include "faces/hog_detector_data.h"
#include "faces/model_data.h"

namespace {

using quendrel::FaceNet;
using RgbImage = dlib::matrix<dlib::rgb_pixel>;
using GrayImage = dlib::matrix<unsigned char>;

// The CNN as loaded from the model, once for the whole program; nullptr when the model is missing
// or does not load. Loading takes a good part of a second.
const FaceNet* loadedNet() {
  static const std::unique_ptr<const FaceNet> net = []() -> std::unique_ptr<const FaceNet> {
    const std::string bytes = quendrel::faceModelBytes();
    if (bytes.empty()) {
      return nullptr;
    }
    try {
      auto loaded = std::make_unique<FaceNet>();
      std::istringstream in(bytes);
      dlib::deserialize(*loaded, in);
      return loaded;
    } catch (const dlib::serialization_error&) {
      return nullptr;
    }
  }();
  return net.get();
}

// Copies of a prototype handed to one caller at a time: dlib's detectors keep scratch state while
// they run, so threads cannot share one, and building one from scratch is slow. Copies are kept
// for reuse rather than held per thread: MinGW places thread_local objects without the alignment
// dlib's SIMD matrices need.
template <typename Detector>
class DetectorPool {
 public:
  explicit DetectorPool(const Detector& prototype) : prototype_(prototype) {}

  // A detector of the caller's own until the returned holder goes.
  auto borrow() {
    std::unique_ptr<Detector> detector;
    {
      const std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        detector = std::move(idle_.back());
        idle_.pop_back();
      }
    }
    if (!detector) {
      detector = std::make_unique<Detector>(prototype_);
    }
    auto giveBack = [this](Detector* used) {
      const std::lock_guard lock(mutex_);
      idle_.emplace_back(used);
    };
    return std::unique_ptr<Detector, decltype(giveBack)>(detector.release(), giveBack);
  }

 private:
  const Detector& prototype_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Detector>> idle_;
};

DetectorPool<FaceNet>* netPool() {
  static const std::unique_ptr<DetectorPool<FaceNet>> pool =
      loadedNet() != nullptr ? std::make_unique<DetectorPool<FaceNet>>(*loadedNet()) : nullptr;
  return pool.get();
}

dlib::frontal_face_detector builtHogDetector() {
  dlib::frontal_face_detector detector;
  std::istringstream in{std::string(quendrel::hogDetectorBytes())};
  dlib::deserialize(detector, in);
  return detector;
}

DetectorPool<dlib::frontal_face_detector>& hogPool() {
  static const dlib::frontal_face_detector built = builtHogDetector();
  static DetectorPool<dlib::frontal_face_detector> pool(built);
  return pool;
}

// picture resized so that its longer side is side (smaller or larger). A small picture is
// enlarged too, so that a face takes as many of the detector's pixels whatever the size of the
// photo it came in. One thread: callers search several photos at once, one on each core.
ToolkitBitmap reducedCopy(const ToolkitBitmap& picture, int side) {
  const int longer = std::max(picture.width(), picture.height());
  const double scale = static_cast<double>(side) / longer;
  const int width = std::max(1, static_cast<int>(std::lround(picture.width() * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(picture.height() * scale)));
  ToolkitBitmap reduced;
  resizeBitmapInto(picture, reduced, width, height, 1);
  return reduced;
}

// copy as a dlib image whose pixels pixelOf makes from each BGRA pixel.
template <typename Pixel, typename PixelOf>
dlib::matrix<Pixel> dlibImage(const ToolkitBitmap& copy, PixelOf pixelOf) {
  dlib::matrix<Pixel> image(copy.height(), copy.width());
  for (int y = 0; y < copy.height(); ++y) {
    const std::uint8_t* pixel = copy.row(y);
    for (int x = 0; x < copy.width(); ++x, pixel += 4) {
      image(y, x) = pixelOf(pixel);
    }
  }
  return image;
}

RgbImage rgbCopy(const ToolkitBitmap& picture, int side) {
  return dlibImage<dlib::rgb_pixel>(reducedCopy(picture, side), [](const std::uint8_t* bgra) {
    return dlib::rgb_pixel(bgra[2], bgra[1], bgra[0]);
  });
}

// The HOG detector sees brightness only (as dlib's own examples give it), which spares it
// gradients of three channels at every level of its image pyramid.
GrayImage grayCopy(const ToolkitBitmap& picture, int side) {
  return dlibImage<unsigned char>(reducedCopy(picture, side), [](const std::uint8_t* bgra) {
    return static_cast<unsigned char>((bgra[0] + bgra[1] + bgra[2]) / 3);
  });
}

// A box found on a copy of width × height pixels, in picture's pixels, clipped to picture.
FaceBox toPicture(const dlib::rectangle& found, long width, long height,
                  const ToolkitBitmap& picture) {
  const double sx = static_cast<double>(picture.width()) / width;
  const double sy = static_cast<double>(picture.height()) / height;
  const int left = std::clamp(static_cast<int>(std::lround(found.left() * sx)), 0, picture.width());
  const int top = std::clamp(static_cast<int>(std::lround(found.top() * sy)), 0, picture.height());
  const int right =
      std::clamp(static_cast<int>(std::lround((found.right() + 1) * sx)), 0, picture.width());
  const int bottom =
      std::clamp(static_cast<int>(std::lround((found.bottom() + 1) * sy)), 0, picture.height());
  return {left, top, right - left, bottom - top};
}

std::vector<dlib::rectangle> cnnFaces(FaceNet& net, RgbImage& image) {
  std::vector<dlib::rectangle> boxes;
  for (const dlib::mmod_rect& found : net(image)) {
    boxes.push_back(found.rect);
  }
  return boxes;
}

}  // namespace

bool faceModelAvailable() {
  return loadedNet() != nullptr;
}

std::vector<FaceBox> findFaces(const ToolkitBitmap& picture, const FaceSearchOptions& options) {
  if (picture.empty()) {
    return {};
  }
  std::vector<dlib::rectangle> found;
  long width = 0;  // the size of the copy the faces were last searched on
  long height = 0;
  if (options.hogSide > 0) {
    const GrayImage image = grayCopy(picture, options.hogSide);
    found = (*hogPool().borrow())(image);
    width = image.nc();
    height = image.nr();
  }
  if (found.empty() && options.cnnSide > 0) {
    if (DetectorPool<FaceNet>* pool = netPool()) {
      RgbImage image = rgbCopy(picture, options.cnnSide);
      found = cnnFaces(*pool->borrow(), image);
      width = image.nc();
      height = image.nr();
    }
  }
  std::vector<FaceBox> faces;
  for (const dlib::rectangle& box : found) {
    const FaceBox face = toPicture(box, width, height, picture);
    if (face.width > 0 && face.height > 0) {
      faces.push_back(face);
    }
  }
  std::stable_sort(faces.begin(), faces.end(), [](const FaceBox& a, const FaceBox& b) {
    return static_cast<long long>(a.width) * a.height > static_cast<long long>(b.width) * b.height;
  });
  return faces;
}
