// Run by the build: writes a C++ source that defines quendrel::hogDetectorBytes() as dlib's HOG
// frontal face detector, built from dlib's own compressed description and serialized again in
// dlib's binary form. Cross builds run it through their emulator, so the bytes always come from
// the dlib the programs link.
//
// usage: hog_detector_source OUTPUT.cpp
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <dlib/image_processing/frontal_face_detector.h>

namespace {

std::string serializedDetector() {
  std::ostringstream out;
  dlib::serialize(dlib::get_frontal_face_detector(), out);
  return out.str();
}

// The bytes as a C++ array, twenty to a line.
void writeSource(const std::string& bytes, std::ostream& out) {
  out << "// Made by hog_detector_source from dlib's frontal face detector; do not edit.\n"
         "#include \"faces/hog_detector_data.h\"\n\n"
         "namespace {\n\nconstexpr unsigned char kBytes[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << (i % 20 == 0 ? "\n" : " ") << static_cast<unsigned>(static_cast<unsigned char>(bytes[i]))
        << ',';
  }
  out << "\n};\n\n}  // namespace\n\n"
         "std::string_view quendrel::hogDetectorBytes() {\n"
         "  return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};\n"
         "}\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hog_detector_source OUTPUT.cpp\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  writeSource(serializedDetector(), out);
  out.close();
  if (!out) {
    std::fprintf(stderr, "hog_detector_source: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
