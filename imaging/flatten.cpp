// Flattening onto white: the phone shows no transparency, and white is what viewers and browsers
// show behind a transparent picture.

#include "imaging/toolkit.h"

namespace {

// The exact nearest integer to (colour × alpha + 255 × (255 − alpha)) / 255: adding 127 before
// the division rounds to nearest, and with an odd divisor there are no halves to break.
std::uint8_t overWhite(unsigned colour, unsigned alpha) {
  return static_cast<std::uint8_t>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace

void flattenOntoWhite(ToolkitBitmap& bitmap) {
  if (!bitmap.hasAlpha() || bitmap.bitsPerPixel() != 32) {
    return;
  }
  // In place: a second buffer would double a large photo's memory.
  const auto pixels = bitmap.pixels();
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const unsigned alpha = pixels[i + 3];
    pixels[i] = overWhite(pixels[i], alpha);
    pixels[i + 1] = overWhite(pixels[i + 1], alpha);
    pixels[i + 2] = overWhite(pixels[i + 2], alpha);
    pixels[i + 3] = 255;
  }
  bitmap.hasAlpha_ = false;
}
