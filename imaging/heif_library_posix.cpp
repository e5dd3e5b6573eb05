// libheif loaded with the system's dynamic loader the first time a HEIF or AVIF file is decoded.
// The library stays loaded to the end of the process, as a linked one would.

#include <dlfcn.h>

#include "heif_library.h"
#include "imaging/toolkit.h"

#ifndef QUENDREL_HEIF_LIBRARY
#error "QUENDREL_HEIF_LIBRARY names the libheif to load (set by imaging/CMakeLists.txt)"
#endif

namespace decoders {

HeifLibrary::HeifLibrary(std::string fileName) : fileName_(std::move(fileName)) {}

HeifLibrary& HeifLibrary::installed() {
  static HeifLibrary library(QUENDREL_HEIF_LIBRARY);
  return library;
}

void HeifLibrary::load() {
  // RTLD_LOCAL: nothing else in the process resolves symbols against libheif's codecs.
  void* handle = dlopen(fileName_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    failure_ = reason != nullptr ? reason : fileName_ + " cannot be loaded";
    return;
  }
  static constexpr const char* kNames[] = {
#define QUENDREL_HEIF_NAME(name) #name,
      QUENDREL_HEIF_FUNCTIONS(QUENDREL_HEIF_NAME)
#undef QUENDREL_HEIF_NAME
  };
  static_assert(std::size(kNames) == kHeifFunctionCount);
  for (std::size_t i = 0; i < kHeifFunctionCount; ++i) {
    void* address = dlsym(handle, kNames[i]);
    if (address == nullptr) {
      failure_ = fileName_ + " has no " + kNames[i];
      dlclose(handle);
      return;
    }
    // POSIX guarantees that the address of a function found by dlsym converts to a function
    // pointer; the decoder converts it on to the function's own type.
    functions_[i] = reinterpret_cast<HeifFunction>(address);
  }
}

const HeifFunctions& HeifLibrary::functions() {
  std::call_once(loaded_, [this] { load(); });
  if (!failure_.empty()) {
    throw PLTextException(kToolkitErrNoDecoder,
                          "HEIF support (libheif) is not installed (" + failure_ + ").");
  }
  return functions_;
}

}  // namespace decoders
