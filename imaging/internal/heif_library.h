// libheif's functions as the HEIF decoder reaches them. On Linux and macOS the library and its
// codecs (libde265, x265, dav1d, aom) are loaded the first time a HEIF or AVIF file is decoded:
// linked in, they cost every start of the program a few milliseconds of loading and
// initialization, though most sessions never see such a file. On Windows everything is linked
// statically and the functions are simply there. Only the decoder knows their types; here they
// are named, in the order of the decoder's table.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string>

// Every libheif function the decoder calls.
#define QUENDREL_HEIF_FUNCTIONS(X)              \
  X(heif_context_alloc)                         \
  X(heif_context_free)                          \
  X(heif_context_set_maximum_image_size_limit)  \
  X(heif_context_read_from_memory_without_copy) \
  X(heif_context_get_primary_image_handle)      \
  X(heif_image_handle_release)                  \
  X(heif_image_handle_get_width)                \
  X(heif_image_handle_get_height)               \
  X(heif_image_handle_has_alpha_channel)        \
  X(heif_decoding_options_alloc)                \
  X(heif_decoding_options_free)                 \
  X(heif_decode_image)                          \
  X(heif_image_release)                         \
  X(heif_image_get_width)                       \
  X(heif_image_get_height)                      \
  X(heif_image_get_plane_readonly)

namespace decoders {

// A function of the library before the decoder gives it back its own type.
using HeifFunction = void (*)();

enum HeifFunctionIndex : std::size_t {
#define QUENDREL_HEIF_INDEX(name) kHeifFunction_##name,
  QUENDREL_HEIF_FUNCTIONS(QUENDREL_HEIF_INDEX)
#undef QUENDREL_HEIF_INDEX
      kHeifFunctionCount
};

using HeifFunctions = std::array<HeifFunction, kHeifFunctionCount>;

// The functions of one libheif, found on the first call of functions(), by every thread at most
// once. A library that cannot be loaded, or lacks one of the functions, makes every call throw
// PLTextException(kToolkitErrNoDecoder) naming what is missing; the toolkit's other formats do
// not depend on it.
class HeifLibrary {
 public:
  // The library of that file name, as the system's loader looks it up. Where libheif is linked
  // in, the name is not used.
  explicit HeifLibrary(std::string fileName);
  HeifLibrary(const HeifLibrary&) = delete;
  HeifLibrary& operator=(const HeifLibrary&) = delete;

  const HeifFunctions& functions();

  // The libheif the program was built against, under its installed name.
  static HeifLibrary& installed();

 private:
  void load();

  std::string fileName_;
  std::once_flag loaded_;
  HeifFunctions functions_{};
  std::string failure_;  // why the library is unusable; empty once it is loaded
};

}  // namespace decoders
