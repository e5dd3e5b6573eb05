// HEIC and AVIF through libheif (libde265 for HEVC, dav1d or aom for AV1): the primary image, with
// the file's rotation, mirroring and cropping applied so that it stands as every viewer shows it.
// Pictures with alpha come out 32-bit with alpha, the rest 24-bit. libheif is reached through
// HeifLibrary's table (loaded on the first such file where the platform allows), so this is the
// one file that knows its declarations.

#include <libheif/heif.h>

#include <climits>
#include <cstring>
#include <memory>

#include "decoders.h"
#include "heif_library.h"

namespace decoders {
namespace {

// The library's functions under their own names and types.
struct Heif {
#define QUENDREL_HEIF_MEMBER(name) decltype(&::name) name;
  QUENDREL_HEIF_FUNCTIONS(QUENDREL_HEIF_MEMBER)
#undef QUENDREL_HEIF_MEMBER
};

Heif typed(const HeifFunctions& functions) {
  return Heif{
#define QUENDREL_HEIF_TYPED(name) \
  reinterpret_cast<decltype(&::name)>(functions[kHeifFunction_##name]),
      QUENDREL_HEIF_FUNCTIONS(QUENDREL_HEIF_TYPED)
#undef QUENDREL_HEIF_TYPED
  };
}

[[noreturn]] void failHeif(const heif_error& error) {
  if (error.code == heif_error_Memory_allocation_error ||
      error.subcode == heif_suberror_Security_limit_exceeded) {
    throw PLTextException(kToolkitErrNoMemory, "Picture too large.");
  }
  throwFormat(std::string("Cannot decode HEIF file: ") +
              (error.message != nullptr ? error.message : "unknown error") + ".");
}

// A libheif object released by the library's function for it (which takes some as const).
template <class T, class Released = T>
struct Release {
  void (*release)(Released*);
  void operator()(T* p) const { release(p); }
};
template <class T, class Released = T>
using Owned = std::unique_ptr<T, Release<T, Released>>;

}  // namespace

void decodeHeif(const DecodeSource& source, ToolkitBitmap& out) {
  decodeHeifWith(source, out, HeifLibrary::installed());
}

void decodeHeifWith(const DecodeSource& source, ToolkitBitmap& out, HeifLibrary& library) {
  // A missing library is said before anything about the file.
  const Heif heif = typed(library.functions());
  // libheif 1.15 (Debian 12) limits only the sides of what it allocates, never the area, and
  // trusts the sizes inside the file: those are checked here first.
  checkHeifInnerSizes(source.bytes, source.maxPixels);
  Owned<heif_context> context(heif.heif_context_alloc(), {heif.heif_context_free});
  if (!context) {
    throw PLTextException(kToolkitErrNoMemory, "Out of memory.");
  }
  // libheif refuses pictures wider or taller than this before decoding; the pixel count is ours
  // to check below.
  const std::uint64_t side = std::min<std::uint64_t>(source.maxPixels, INT_MAX);
  heif.heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(side));
  heif_error error = heif.heif_context_read_from_memory_without_copy(
      context.get(), source.bytes.data(), source.bytes.size(), nullptr);
  if (error.code != heif_error_Ok) {
    failHeif(error);
  }
  heif_image_handle* rawHandle = nullptr;
  error = heif.heif_context_get_primary_image_handle(context.get(), &rawHandle);
  if (error.code != heif_error_Ok) {
    failHeif(error);
  }
  Owned<heif_image_handle, const heif_image_handle> handle(rawHandle,
                                                           {heif.heif_image_handle_release});
  const int width = heif.heif_image_handle_get_width(handle.get());
  const int height = heif.heif_image_handle_get_height(handle.get());
  checkPictureSize(source, static_cast<std::uint64_t>(std::max(width, 0)),
                   static_cast<std::uint64_t>(std::max(height, 0)));
  const bool alpha = heif.heif_image_handle_has_alpha_channel(handle.get()) != 0;

  Owned<heif_decoding_options> options(heif.heif_decoding_options_alloc(),
                                       {heif.heif_decoding_options_free});
  if (!options) {
    throw PLTextException(kToolkitErrNoMemory, "Out of memory.");
  }
  options->ignore_transformations = 0;  // the default, stated: rotation and mirroring apply
  heif_image* rawImage = nullptr;
  error = heif.heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                                 alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                 options.get());
  if (error.code != heif_error_Ok) {
    failHeif(error);
  }
  Owned<heif_image, const heif_image> image(rawImage, {heif.heif_image_release});
  const int outWidth = heif.heif_image_get_width(image.get(), heif_channel_interleaved);
  const int outHeight = heif.heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const std::uint8_t* plane =
      heif.heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (plane == nullptr || outWidth <= 0 || outHeight <= 0 || stride <= 0) {
    throwFormat("Cannot decode HEIF file: no picture.");
  }
  checkDimensions(static_cast<std::uint64_t>(outWidth), static_cast<std::uint64_t>(outHeight),
                  source.maxPixels);

  const int channels = alpha ? 4 : 3;
  createBitmap(out, outWidth, outHeight, alpha ? 32 : 24, alpha, {});
  for (int y = 0; y < outHeight; ++y) {
    const std::uint8_t* in = plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    std::uint8_t* o = out.row(y);
    for (int x = 0; x < outWidth; ++x, in += channels, o += channels) {
      o[0] = in[2];
      o[1] = in[1];
      o[2] = in[0];
      if (alpha) {
        o[3] = in[3];
      }
    }
  }
}

}  // namespace decoders
