// dlib as the programs link it: Debian's library on Linux, the static one built from Debian's
// source package with MinGW-w64 on Windows. Both face detectors run on dlib's own example
// pictures, decoded by our decoder so that both platforms see the same pixels, and are checked
// against the faces labelled by hand in dlib's metadata. On Windows the CNN model comes from the
// test program's own FACE_MODEL resource, the way the programs read theirs.
//
// With QUENDREL_DLIB_BOXES set to a file name, every box found is also written there, one line
// each, so that the Linux and Windows runs can be compared byte for byte (scripts/build-windows).
#include <gtest/gtest.h>

#include <dlib/data_io.h>
#include <dlib/dnn.h>
#include <dlib/image_processing/frontal_face_detector.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "faces/face_net.h"
#include "imaging/toolkit.h"

#ifdef _WIN32
#include "faces/model_data.h"
#endif

namespace {

using quendrel::FaceNet;

const std::string kExamples = QUENDREL_DLIB_EXAMPLES;

// The picture, doubled in size when asked: dlib's detectors find faces from about 80 pixels
// across, and from 40 in the doubled picture.
dlib::matrix<dlib::rgb_pixel> load(const std::string& path, bool doubled) {
  ToolkitBitmap bitmap;
  decodeImageFileAt32(path, bitmap, PictureSizeCheck{});
  dlib::matrix<dlib::rgb_pixel> picture(bitmap.height(), bitmap.width());
  for (int y = 0; y < bitmap.height(); ++y) {
    const std::uint8_t* pixel = bitmap.row(y);
    for (int x = 0; x < bitmap.width(); ++x, pixel += 4) {
      picture(y, x) = dlib::rgb_pixel(pixel[2], pixel[1], pixel[0]);
    }
  }
  if (doubled) {
    dlib::pyramid_up(picture);
  }
  return picture;
}

// A box of the picture dlib was given in the file's pixels, in which the labels are.
dlib::rectangle inFilePixels(const dlib::rectangle& box, bool doubled) {
  const long scale = doubled ? 2 : 1;
  return dlib::rectangle(box.left() / scale, box.top() / scale, box.right() / scale,
                         box.bottom() / scale);
}

std::vector<dlib::rectangle> labelledFaces(const std::string& picture) {
  std::vector<dlib::rectangle> faces;
  for (const char* metadata : {"training.xml", "testing.xml"}) {
    dlib::image_dataset_metadata::dataset dataset;
    dlib::image_dataset_metadata::load_image_dataset_metadata(dataset, kExamples + "/" + metadata);
    for (const auto& image : dataset.images) {
      if (image.filename == picture) {
        for (const auto& box : image.boxes) {
          faces.push_back(box.rect);
        }
      }
    }
  }
  return faces;
}

double overlap(const dlib::rectangle& a, const dlib::rectangle& b) {
  return static_cast<double>(a.intersect(b).area()) / static_cast<double>((a + b).area());
}

void recordBoxes(const std::string& picture, const char* detector,
                 const std::vector<dlib::rectangle>& boxes) {
  const char* file = std::getenv("QUENDREL_DLIB_BOXES");
  if (file == nullptr || *file == '\0') {
    return;
  }
  std::ofstream out(file, std::ios::app | std::ios::binary);  // the same line ends everywhere
  for (const auto& box : boxes) {
    out << picture << ' ' << detector << ' ' << box.left() << ' ' << box.top() << ' ' << box.right()
        << ' ' << box.bottom() << '\n';
  }
}

// Every face found is a labelled one and every labelled face is found: the boxes of the two
// detectors and of the labels are drawn differently, so a match is an overlap of a third.
void expectSameFaces(const std::vector<dlib::rectangle>& found,
                     const std::vector<dlib::rectangle>& labelled) {
  EXPECT_EQ(found.size(), labelled.size());
  for (const auto& face : labelled) {
    bool matched = false;
    for (const auto& box : found) {
      matched = matched || overlap(box, face) >= 1.0 / 3;
    }
    EXPECT_TRUE(matched) << "the labelled face " << face << " is not found";
  }
}

struct PictureCase {
  std::string file;
  bool doubled = false;
};

void PrintTo(const PictureCase& c, std::ostream* out) {
  *out << c.file << (c.doubled ? ", doubled" : "");
}

class DlibLinkTest : public testing::TestWithParam<PictureCase> {};

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#ifdef _WIN32
TEST(FaceModelResource, HoldsTheModelFileByteForByte) {
  const std::string file = fileBytes(QUENDREL_TEST_FACE_MODEL);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(quendrel::faceModelBytes(), file);
}
#endif

TEST_P(DlibLinkTest, HogDetectorFindsTheLabelledFaces) {
  const auto picture = load(kExamples + "/" + GetParam().file, GetParam().doubled);
  auto detector = dlib::get_frontal_face_detector();
  std::vector<dlib::rectangle> found;
  for (const auto& box : detector(picture)) {
    found.push_back(inFilePixels(box, GetParam().doubled));
  }
  recordBoxes(GetParam().file, "hog", found);
  expectSameFaces(found, labelledFaces(GetParam().file));
}

TEST_P(DlibLinkTest, CnnDetectorFromTheModelBytesFindsTheLabelledFaces) {
#ifdef _WIN32
  const std::string bytes = quendrel::faceModelBytes();
#else
  const std::string bytes = fileBytes(QUENDREL_TEST_FACE_MODEL);
#endif
  ASSERT_FALSE(bytes.empty()) << "no face model";
  FaceNet net;
  std::istringstream in(bytes);
  dlib::deserialize(net, in);
  const auto picture = load(kExamples + "/" + GetParam().file, GetParam().doubled);
  std::vector<dlib::rectangle> found;
  for (const auto& detection : net(picture)) {
    found.push_back(inFilePixels(detection.rect, GetParam().doubled));
  }
  recordBoxes(GetParam().file, "cnn", found);
  expectSameFaces(found, labelledFaces(GetParam().file));
}

INSTANTIATE_TEST_SUITE_P(ExampleFaces, DlibLinkTest,
                         // three faces of 90 to 109 pixels; six of 37 to 53
                         testing::Values(PictureCase{"2008_002506.jpg", false},
                                         PictureCase{"2008_002470.jpg", true}),
                         [](const auto& info) { return "picture_" + std::to_string(info.index); });

}  // namespace
