// The Palm OS system palette and quantizing a picture to it for the phone.
#include "photodb/palm_palette.h"

namespace {

constexpr std::array<PaletteEntry, 256> kPalmPaletteEntries = [] {
  std::array<PaletteEntry, 256> entries{};
  for (std::size_t i = 0; i < 256; ++i) {
    // Entry 215, the first grey, comes from bytes 860 to 863.
    entries[i] = {palmPaletteBgra[4 * i], palmPaletteBgra[4 * i + 1], palmPaletteBgra[4 * i + 2],
                  palmPaletteBgra[4 * i + 3]};
  }
  return entries;
}();

}  // namespace

std::span<const PaletteEntry, 256> palmPalette() {
  // The span views static storage, so it stays valid after the return.
  return kPalmPaletteEntries;
}

void quantizeForPhone(const ToolkitBitmap& picture, ToolkitBitmap& quantized) {
  if (picture.bitsPerPixel() == 32) {
    quantizeToPalette(picture, quantized, palmPalette());
    return;
  }
  ToolkitBitmap work;
  copyBitmap(work, picture, 32);
  quantizeToPalette(work, quantized, palmPalette());
}
