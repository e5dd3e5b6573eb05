// dlib's HOG frontal face detector in dlib's binary serialized form. dlib ships the detector as
// compressed text whose unpacking takes most of a second of processor time; the build unpacks it
// once (hog_detector_source.cpp) and compiles the result in, so that a run reads it in
// milliseconds.
#pragma once

#include <string_view>

namespace quendrel {

// The serialized dlib::frontal_face_detector, for dlib::deserialize.
std::string_view hogDetectorBytes();

}  // namespace quendrel
