// Faces found by dlib's detectors on a reduced copy of the picture.
#include "faces/face_finder.h"

#include <algorithm>
#include <cmath>
#include <map>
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

// dlib's HOG face detector as dlib gives it.
const dlib::frontal_face_detector& builtHogDetector() {
  static const dlib::frontal_face_detector built = [] {
    dlib::frontal_face_detector detector;
    std::istringstream in{std::string(quendrel::hogDetectorBytes())};
    dlib::deserialize(detector, in);
    return detector;
  }();
  return built;
}

// The HOG detector as it searches here: dlib's filters over an image pyramid whose levels shrink
// by a fifth each, not dlib's sixth, which leaves about a sixth fewer pixels to scan. On 1,440
// snapshot-like photos of the bench (faces 12 to 34 % of the width, landscape and portrait) it
// framed every face of at least a seventh of the width, as dlib's own pyramid did.
using HogPyramid = dlib::pyramid_down<5>;
using HogDetector = dlib::object_detector<dlib::scan_fhog_pyramid<HogPyramid>>;

// The HOG detector, limited to the finest levels of its image pyramid when levels is not 0.
// A pyramid's level count is part of dlib's scanner, so each limit has a detector of its own.
DetectorPool<HogDetector>& hogPool(unsigned long levels) {
  struct Limited {
    explicit Limited(HogDetector limited) : prototype(std::move(limited)) {}
    HogDetector prototype;
    DetectorPool<HogDetector> pool{prototype};
  };
  static std::mutex mutex;
  static std::map<unsigned long, std::unique_ptr<Limited>> pools;
  const std::lock_guard lock(mutex);
  std::unique_ptr<Limited>& limited = pools[levels];
  if (!limited) {
    const dlib::frontal_face_detector& built = builtHogDetector();
    const auto& builtScanner = built.get_scanner();
    HogDetector::image_scanner_type scanner;
    scanner.set_detection_window_size(builtScanner.get_detection_window_width(),
                                      builtScanner.get_detection_window_height());
    scanner.set_cell_size(builtScanner.get_cell_size());
    scanner.set_padding(builtScanner.get_padding());
    scanner.set_min_pyramid_layer_size(builtScanner.get_min_pyramid_layer_width(),
                                       builtScanner.get_min_pyramid_layer_height());
    if (levels > 0) {
      scanner.set_max_pyramid_levels(levels);
    }
    std::vector<HogDetector::feature_vector_type> weights;
    for (unsigned long i = 0; i < built.num_detectors(); ++i) {
      weights.push_back(built.get_w(i));
    }
    limited = std::make_unique<Limited>(HogDetector(scanner, built.get_overlap_tester(), weights));
  }
  return limited->pool;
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

// The brightness of a BGRA pixel, as the HOG detector sees it.
unsigned brightness(const std::uint8_t* bgra) {
  return bgra[0] + bgra[1] + bgra[2];
}

// Where the samples for each of count copied pixels lie along an axis of extent source pixels:
// per samples spread evenly over the source pixels that a copied pixel stands for.
std::vector<int> samplePlaces(int extent, int count, int per) {
  std::vector<int> places(static_cast<std::size_t>(count) * per);
  const double step = static_cast<double>(extent) / count;
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < per; ++k) {
      places[static_cast<std::size_t>(i) * per + k] =
          std::min(extent - 1, static_cast<int>((i + (k + 0.5) / per) * step));
    }
  }
  return places;
}

// How many samples a greatly reduced copy takes along each axis for each of its pixels.
constexpr int kSamplesPerAxis = 2;

// The HOG detector sees brightness only (as dlib's own examples give it), which spares it
// gradients of three channels at every level of its image pyramid. A picture many times the
// copy's size is reduced by averaging four samples spread over the pixels each copied pixel
// stands for (two rows by two columns): the detector looks at gradients over cells of several
// copied pixels, for which that is smooth enough, and it reads a fraction of a 12-megapixel picture
// instead of filtering all of it, which took about as long as the search itself.
GrayImage grayCopy(const ToolkitBitmap& picture, int side) {
  const int longer = std::max(picture.width(), picture.height());
  if (longer < 2 * side) {
    return dlibImage<unsigned char>(reducedCopy(picture, side), [](const std::uint8_t* bgra) {
      return static_cast<unsigned char>(brightness(bgra) / 3);
    });
  }
  const double scale = static_cast<double>(side) / longer;
  const int width = std::max(1, static_cast<int>(std::lround(picture.width() * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(picture.height() * scale)));
  const int per = kSamplesPerAxis;
  std::vector<int> columns = samplePlaces(picture.width(), width, per);
  for (int& column : columns) {
    column *= 4;  // bytes of a BGRA pixel
  }
  const std::vector<int> rows = samplePlaces(picture.height(), height, per);
  const unsigned samples = 3 * per * per;  // three channels each
  GrayImage image(height, width);
  std::vector<const std::uint8_t*> sampled(per);
  for (int y = 0; y < height; ++y) {
    for (int k = 0; k < per; ++k) {
      sampled[k] = picture.row(rows[static_cast<std::size_t>(y) * per + k]);
    }
    const int* column = columns.data();
    for (int x = 0; x < width; ++x, column += per) {
      unsigned sum = 0;
      for (const std::uint8_t* row : sampled) {
        for (int j = 0; j < per; ++j) {
          sum += brightness(row + column[j]);
        }
      }
      image(y, x) = static_cast<unsigned char>((sum + samples / 2) / samples);
    }
  }
  return image;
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

// boxes (found on a copy of width × height pixels) in picture's pixels, largest first, leaving out
// any that are empty once clipped to the picture.
std::vector<FaceBox> inPicture(const std::vector<dlib::rectangle>& boxes, long width, long height,
                               const ToolkitBitmap& picture) {
  std::vector<FaceBox> faces;
  for (const dlib::rectangle& box : boxes) {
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

// The faces the HOG detector finds on a grey copy whose longer side is side, scanning the first
// levels of its image pyramid (all of them when levels is 0).
std::vector<FaceBox> hogFaces(const ToolkitBitmap& picture, int side, unsigned long levels) {
  const GrayImage image = grayCopy(picture, side);
  return inPicture((*hogPool(levels).borrow())(image), image.nc(), image.nr(), picture);
}

// How many levels of the HOG detector's image pyramid, from a copy whose longer side is side,
// are larger than a copy whose longer side is coarser: the levels that find faces too small for
// the coarser copy.
unsigned long levelsAbove(int side, int coarser) {
  const HogPyramid pyramid;
  unsigned long levels = 0;
  for (dlib::rectangle level(side, side); static_cast<int>(level.width()) > coarser;
       level = pyramid.rect_down(level)) {
    ++levels;
  }
  return levels;
}

dlib::rectangle asRectangle(const FaceBox& face) {
  return dlib::rectangle(face.x, face.y, face.x + face.width - 1, face.y + face.height - 1);
}

// Whether the HOG detector would take face and any of faces for one face.
bool overlapsAny(const FaceBox& face, const std::vector<FaceBox>& faces) {
  const dlib::test_box_overlap& overlaps = builtHogDetector().get_overlap_tester();
  return std::any_of(faces.begin(), faces.end(), [&](const FaceBox& other) {
    return overlaps(asRectangle(face), asRectangle(other));
  });
}

}  // namespace

bool faceModelAvailable() {
  return loadedNet() != nullptr;
}

std::vector<FaceBox> findFaces(const ToolkitBitmap& picture, const FaceSearchOptions& options) {
  if (picture.empty()) {
    return {};
  }
  std::vector<FaceBox> faces;
  if (options.hogSide > 0) {
    faces = hogFaces(picture, options.hogSide, 0);
    if (options.hogFineSide > options.hogSide && (faces.empty() || !options.largestOnly)) {
      // Its faces are all smaller than those of the coarser copy, so they follow them; a face
      // both copies found is kept as the coarser copy's.
      for (const FaceBox& face : hogFaces(picture, options.hogFineSide,
                                          levelsAbove(options.hogFineSide, options.hogSide))) {
        if (!overlapsAny(face, faces)) {
          faces.push_back(face);
        }
      }
    }
  }
  if (faces.empty() && options.cnnSide > 0) {
    if (DetectorPool<FaceNet>* pool = netPool()) {
      RgbImage image = rgbCopy(picture, options.cnnSide);
      faces = inPicture(cnnFaces(*pool->borrow(), image), image.nc(), image.nr(), picture);
    }
  }
  return faces;
}
