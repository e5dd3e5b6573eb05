// The CNN face model read from its file, beside the program or under the install prefix.
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <filesystem>

#include "faces/model_data.h"

#ifndef QUENDREL_INSTALL_DATADIR
#define QUENDREL_INSTALL_DATADIR "/usr/share/quendrel"
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char* kModelName = "mmod_human_face_detector.dat";

// The folder of the running executable; empty when the system does not tell.
fs::path executableFolder() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self.parent_path();
}

// Where the model may be: beside the executable (a build tree, an unpacked archive), in the share
// folder beside its bin folder (an install under any prefix), and in the prefix the build was
// configured for.
std::vector<fs::path> modelPlaces() {
  std::vector<fs::path> places;
  const fs::path folder = executableFolder();
  if (!folder.empty()) {
    places.push_back(folder / kModelName);
    places.push_back(folder.parent_path() / "share" / "quendrel" / kModelName);
  }
  places.push_back(fs::path(QUENDREL_INSTALL_DATADIR) / kModelName);
  return places;
}

}  // namespace

namespace quendrel {

std::string faceModelBytes() {
  for (const fs::path& place : modelPlaces()) {
    std::ifstream in(place, std::ios::binary);
    if (in) {
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (in.good() || in.eof()) {
        return bytes;
      }
    }
  }
  return {};
}

}  // namespace quendrel
