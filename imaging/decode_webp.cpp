// WebP through libwebp; an animation gives its first frame (through the demuxer). Pictures with
// alpha come out 32-bit with alpha, the rest 24-bit, or 32-bit with an opaque alpha byte when the
// caller asks for 32 bits.

#include <webp/decode.h>
#include <webp/demux.h>

#include "decoders.h"

namespace decoders {

void decodeWebp(const DecodeSource& source, ToolkitBitmap& out) {
  std::span<const std::uint8_t> stream = source.bytes;
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(stream.data(), stream.size(), &features) != VP8_STATUS_OK) {
    throwFormat("Corrupt WebP file.");
  }
  checkDimensions(static_cast<std::uint64_t>(std::max(features.width, 0)),
                  static_cast<std::uint64_t>(std::max(features.height, 0)), source.maxPixels);

  WebPDemuxer* demuxer = nullptr;
  WebPIterator frame{};
  struct Releaser {
    WebPDemuxer*& demuxer;
    WebPIterator& frame;
    ~Releaser() {
      if (demuxer != nullptr) {
        WebPDemuxReleaseIterator(&frame);
        WebPDemuxDelete(demuxer);
      }
    }
  } releaser{demuxer, frame};
  if (features.has_animation) {
    const WebPData data{stream.data(), stream.size()};
    demuxer = WebPDemux(&data);
    if (demuxer == nullptr || !WebPDemuxGetFrame(demuxer, 1, &frame)) {
      throwFormat("Corrupt WebP file: no first frame.");
    }
    stream = std::span<const std::uint8_t>(frame.fragment.bytes, frame.fragment.size);
    if (WebPGetFeatures(stream.data(), stream.size(), &features) != VP8_STATUS_OK) {
      throwFormat("Corrupt WebP file.");
    }
  }

  checkPictureSize(source, static_cast<std::uint64_t>(std::max(features.width, 0)),
                   static_cast<std::uint64_t>(std::max(features.height, 0)));
  const bool alpha = features.has_alpha != 0;
  const bool fourBytes = alpha || source.at32;
  // libwebp writes every pixel of a picture it decodes whole.
  createBitmapForOverwrite(out, features.width, features.height, fourBytes ? 32 : 24, alpha, {});
  const auto stride = static_cast<int>(out.rowBytes());
  const std::uint8_t* done =
      fourBytes ? WebPDecodeBGRAInto(stream.data(), stream.size(), out.pixels().data(),
                                     out.pixels().size(), stride)
                : WebPDecodeBGRInto(stream.data(), stream.size(), out.pixels().data(),
                                    out.pixels().size(), stride);
  if (done == nullptr) {
    throwFormat("Corrupt WebP file.");
  }
}

}  // namespace decoders
