// The serialized CNN face model (mmod_human_face_detector.dat). Where it comes from differs by
// platform: a file installed beside the program on Linux, a resource inside the executable on
// Windows.
#pragma once

#include <string>

namespace quendrel {

// The model's bytes, or an empty string when the model cannot be found; the detector then runs
// without it.
std::string faceModelBytes();

}  // namespace quendrel
