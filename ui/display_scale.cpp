// Sizes and pictures at the display's scale: the layer's 96-dpi pixels to device pixels and back.
#include "ui/display_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ui {

// A ratio need not give an exact product in floating point, so the result goes to the nearest
// whole dpi: 1.25 gives 120. A ratio that comes to 0 or less ends as 96 in the constructor.
DisplayScale DisplayScale::ofRatio(double ratio) {
  return DisplayScale(static_cast<int>(std::lround(ratio * kBaseDpi)));
}

// At 144 dpi, 5 layer pixels are 7.5 device pixels and give 7, and toLayerCeil(7) leads back to 5.
// floor also takes negative coordinates downwards, where a plain cast would move them towards
// zero.
int DisplayScale::toDevice(int layerPixels) const {
  return static_cast<int>(std::floor(static_cast<double>(layerPixels) * dpi_ / kBaseDpi));
}

int DisplayScale::toLayer(int devicePixels) const {
  return static_cast<int>(std::lround(static_cast<double>(devicePixels) * kBaseDpi / dpi_));
}

int DisplayScale::toLayerCeil(int devicePixels) const {
  return static_cast<int>(std::ceil(static_cast<double>(devicePixels) * kBaseDpi / dpi_));
}

int DisplayScale::toLayerFloor(int devicePixels) const {
  return static_cast<int>(std::floor(static_cast<double>(devicePixels) * kBaseDpi / dpi_));
}

namespace {

// Each pixel of a 32-bit picture repeated factor times across and down.
ToolkitBitmap repeatedPixels(const ToolkitBitmap& source, int factor) {
  ToolkitBitmap out;
  createBitmapForOverwrite(out, source.width() * factor, source.height() * factor, 32,
                           source.hasAlpha(), source.resolution());
  for (int y = 0; y < source.height(); ++y) {
    // Rows are read as 32-bit pixels, so the caller has to convert a palette picture first.
    const auto* in = reinterpret_cast<const std::uint32_t*>(source.row(y));
    auto* first = reinterpret_cast<std::uint32_t*>(out.row(y * factor));
    for (int x = 0; x < source.width(); ++x) {
      for (int i = 0; i < factor; ++i) {
        first[x * factor + i] = in[x];
      }
    }
    // The first widened row is complete by now and serves as the source of its factor - 1 copies.
    for (int i = 1; i < factor; ++i) {
      std::memcpy(out.row(y * factor + i), first, out.rowBytes());
    }
  }
  return out;
}

}  // namespace

ToolkitBitmap pictureAtScale(const ToolkitBitmap& picture, DisplayScale scale) {
  if (picture.empty() || scale.dpi() == kBaseDpi) {
    return picture;
  }
  ToolkitBitmap colours;
  copyBitmap(colours, picture, 32);
  if (scale.whole()) {
    return repeatedPixels(colours, scale.dpi() / kBaseDpi);
  }
  // Rounding down could leave a thin picture with no width or height, so each side keeps at least
  // one pixel.
  resizeBitmap(colours, std::max(1, scale.toDevice(colours.width())),
               std::max(1, scale.toDevice(colours.height())));
  return colours;
}

}  // namespace ui
