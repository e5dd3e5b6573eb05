// HEIC and AVIF through libheif (libde265 for HEVC, dav1d or aom for AV1): the primary image, with
// the file's rotation, mirroring and cropping applied so that it stands as every viewer shows it.
// Pictures with alpha come out 32-bit with alpha, the rest 24-bit.

#include <libheif/heif.h>

#include <climits>
#include <cstring>
#include <memory>

#include "decoders.h"

namespace decoders {
namespace {

[[noreturn]] void failHeif(const heif_error& error) {
  if (error.code == heif_error_Memory_allocation_error ||
      error.subcode == heif_suberror_Security_limit_exceeded) {
    throw PLTextException(kToolkitErrNoMemory, "Picture too large.");
  }
  throwFormat(std::string("Cannot decode HEIF file: ") +
              (error.message != nullptr ? error.message : "unknown error") + ".");
}

struct ContextFree {
  void operator()(heif_context* p) const { heif_context_free(p); }
};
struct HandleFree {
  void operator()(heif_image_handle* p) const { heif_image_handle_release(p); }
};
struct ImageFree {
  void operator()(heif_image* p) const { heif_image_release(p); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* p) const { heif_decoding_options_free(p); }
};

}  // namespace

void decodeHeif(const DecodeSource& source, ToolkitBitmap& out) {
  // libheif 1.15 (Debian 12) limits only the sides of what it allocates, never the area, and
  // trusts the sizes inside the file: those are checked here first.
  checkHeifInnerSizes(source.bytes, source.maxPixels);
  std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context) {
    throw PLTextException(kToolkitErrNoMemory, "Out of memory.");
  }
  // libheif refuses pictures wider or taller than this before decoding; the pixel count is ours
  // to check below.
  const std::uint64_t side = std::min<std::uint64_t>(source.maxPixels, INT_MAX);
  heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(side));
  heif_error error = heif_context_read_from_memory_without_copy(context.get(), source.bytes.data(),
                                                                source.bytes.size(), nullptr);
  if (error.code != heif_error_Ok) {
    failHeif(error);
  }
  heif_image_handle* rawHandle = nullptr;
  error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
  if (error.code != heif_error_Ok) {
    failHeif(error);
  }
  std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  checkPictureSize(source, static_cast<std::uint64_t>(std::max(width, 0)),
                   static_cast<std::uint64_t>(std::max(height, 0)));
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;

  std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  if (!options) {
    throw PLTextException(kToolkitErrNoMemory, "Out of memory.");
  }
  options->ignore_transformations = 0;  // the default, stated: rotation and mirroring apply
  heif_image* rawImage = nullptr;
  error = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                            options.get());
  if (error.code != heif_error_Ok) {
    failHeif(error);
  }
  std::unique_ptr<heif_image, ImageFree> image(rawImage);
  const int outWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int outHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const std::uint8_t* plane =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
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
