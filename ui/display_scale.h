// The display's scale: how many device pixels a pixel of the layer takes. The layer's own
// pixels are those of a display at 96 dots per inch (100 %); a backend on a display at 144 dpi
// (150 %) or 192 dpi (200 %) draws each of them as 1.5 or 2 device pixels, so that the window
// keeps its proportions and the photo preview its place in the layout.
#pragma once

#include "imaging/toolkit.h"

namespace ui {

inline constexpr int kBaseDpi = 96;

class DisplayScale {
 public:
  explicit DisplayScale(int dpi = kBaseDpi) : dpi_(dpi > 0 ? dpi : kBaseDpi) {}
  // The dots per inch of a display whose device pixel ratio (device pixels per layer pixel) is
  // this, as a toolkit that speaks in ratios reports it.
  static DisplayScale ofRatio(double ratio);

  int dpi() const { return dpi_; }
  double factor() const { return static_cast<double>(dpi_) / kBaseDpi; }
  // Whether each layer pixel is a whole number of device pixels across.
  bool whole() const { return dpi_ % kBaseDpi == 0; }

  // Layer pixels to device pixels, rounded down: a width or an edge given this way never spills
  // over what a device width rounded down gives back (toLayerFloor).
  int toDevice(int layerPixels) const;
  // Device pixels to layer pixels: to the nearest, rounded up, rounded down.
  int toLayer(int devicePixels) const;
  int toLayerCeil(int devicePixels) const;
  int toLayerFloor(int devicePixels) const;

  friend bool operator==(const DisplayScale&, const DisplayScale&) = default;

 private:
  int dpi_;
};

// picture as it is drawn at the scale, toDevice of its sides across. At a whole factor each
// pixel becomes a square of equal device pixels (nearest neighbour), so that the phone's pixels
// stay sharp; between whole factors (150 %) a pixel cannot become a whole number of device
// pixels, and rather than draw some of them one pixel wide and others two, the picture is
// resampled by area, which keeps every pixel the same width and blends only where two meet.
// Returns a 32-bit copy (the colours of a palette picture); the picture itself at 100 %.
ToolkitBitmap pictureAtScale(const ToolkitBitmap& picture, DisplayScale scale);

}  // namespace ui
