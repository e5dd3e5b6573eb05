// The Palm OS 8-bit system palette: as the program's table (red, green, blue, 255) and as the
// 1024-byte buffer (blue, green, red, 255 per entry) that the image toolkit takes as a palette.
// Both are built at compile time, so they exist before any database is opened or saved.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "imaging/toolkit.h"

struct PalmColor {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  std::uint8_t alpha;  // always 255
  friend constexpr bool operator==(const PalmColor&, const PalmColor&) = default;
};

namespace palm_palette_detail {

constexpr std::array<PalmColor, 256> buildSystemPalette() {
  constexpr std::uint8_t kLevels[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
  constexpr std::uint8_t kGreys[10] = {0x11, 0x22, 0x44, 0x55, 0x77, 0x88, 0xAA, 0xBB, 0xDD, 0xEE};
  std::array<PalmColor, 256> palette{};
  int i = 0;
  // The 6 × 6 × 6 cube without its last colour (black): blue FF, CC, 99 for every red level
  // first, then blue 66, 33, 00; green runs fastest.
  for (int blueHalf = 0; blueHalf < 2; ++blueHalf) {
    for (std::uint8_t red : kLevels) {
      for (int blue = blueHalf * 3; blue < blueHalf * 3 + 3; ++blue) {
        for (std::uint8_t green : kLevels) {
          if (i < 215) {
            palette[i++] = {red, green, kLevels[blue], 255};
          }
        }
      }
    }
  }
  for (std::uint8_t grey : kGreys) {
    palette[i++] = {grey, grey, grey, 255};
  }
  palette[i++] = {0xC0, 0xC0, 0xC0, 255};
  palette[i++] = {0x80, 0x00, 0x00, 255};
  palette[i++] = {0x80, 0x00, 0x80, 255};
  palette[i++] = {0x00, 0x80, 0x00, 255};
  palette[i++] = {0x00, 0x80, 0x80, 255};
  while (i < 256) {
    palette[i++] = {0x00, 0x00, 0x00, 255};
  }
  return palette;
}

}  // namespace palm_palette_detail

inline constexpr std::array<PalmColor, 256> PalmSystemPalette =
    palm_palette_detail::buildSystemPalette();

// Entry i of PalmSystemPalette with its first and third bytes exchanged.
inline constexpr std::array<std::uint8_t, 1024> palmPaletteBgra = [] {
  std::array<std::uint8_t, 1024> bytes{};
  for (std::size_t i = 0; i < 256; ++i) {
    bytes[4 * i + 0] = PalmSystemPalette[i].blue;
    bytes[4 * i + 1] = PalmSystemPalette[i].green;
    bytes[4 * i + 2] = PalmSystemPalette[i].red;
    bytes[4 * i + 3] = PalmSystemPalette[i].alpha;
  }
  return bytes;
}();

// palmPaletteBgra as the toolkit's palette entries (for quantizeToPalette and setPalette).
std::span<const PaletteEntry, 256> palmPalette();

// The picture as the phone shows it: its colours at 32 bits reduced to palmPalette() by
// Floyd–Steinberg dithering, into an 8-bit bitmap. A save stores exactly these indices, so the
// window's phone preview and the command-line tool's dithered crop show what is saved. Throws
// PLTextException.
void quantizeForPhone(const ToolkitBitmap& picture, ToolkitBitmap& quantized);
