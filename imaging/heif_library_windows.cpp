// libheif linked in statically, as every library of the Windows build: its functions are there
// from the start and the name of a library to load is not used.

#include <libheif/heif.h>

#include "heif_library.h"

namespace decoders {

HeifLibrary::HeifLibrary(std::string fileName) : fileName_(std::move(fileName)) {}

HeifLibrary& HeifLibrary::installed() {
  static HeifLibrary library("libheif");
  return library;
}

void HeifLibrary::load() {
  functions_ = {
#define QUENDREL_HEIF_LINKED(name) reinterpret_cast<HeifFunction>(&::name),
      QUENDREL_HEIF_FUNCTIONS(QUENDREL_HEIF_LINKED)
#undef QUENDREL_HEIF_LINKED
  };
}

const HeifFunctions& HeifLibrary::functions() {
  std::call_once(loaded_, [this] { load(); });
  return functions_;
}

}  // namespace decoders
