// The window tests' helpers: a picture whose pixels tell where they are, picture files in the
// formats a user brings, colours read off the screen, with the user's input
// (tests/common/user_input.h) and the scripted modal answers (tests/common/scripted_responder.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/toolkit.h"
#include "photodb/palm_palette.h"
#include "tests/common/scripted_responder.h"
#include "tests/common/user_input.h"

namespace testing_support {

// A picture whose pixels tell where they are: blue = column, green = row (both modulo 256),
// red = column / 256 * 16 + row / 256.
inline ToolkitBitmap positionPicture(int width, int height) {
  ToolkitBitmap picture;
  createBitmap(picture, width, height, 32, false, {});
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = picture.row(y);
    for (int x = 0; x < width; ++x) {
      row[4 * x + 0] = static_cast<std::uint8_t>(x & 255);
      row[4 * x + 1] = static_cast<std::uint8_t>(y & 255);
      row[4 * x + 2] = static_cast<std::uint8_t>((x >> 8) * 16 + (y >> 8));
      row[4 * x + 3] = 255;
    }
  }
  return picture;
}

// A 32-bit picture written as a baseline JPEG (quality 90) or a GIF of up to 256 colours, by the
// codec libraries' own encoders.
void writeJpegFile(const std::string& path, const ToolkitBitmap& picture);
void writeGifFile(const std::string& path, const ToolkitBitmap& picture);

// Runs quendrel-cli with these arguments, its output going through files in folder: its exit
// status, and what it wrote to its standard error in errors.
int runCli(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
           std::string& errors);

// A colour as the screen shows it.
struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline void PrintTo(const Rgb& c, std::ostream* os) {
  *os << "rgb(" << c.red << "," << c.green << "," << c.blue << ")";
}

// The colour of a 32-bit pixel (blue, green, red, unused).
inline Rgb rgbOf(const std::uint8_t* pixel) {
  return {pixel[2], pixel[1], pixel[0]};
}
inline Rgb rgbOf(const PaletteEntry& entry) {
  return {entry.red, entry.green, entry.blue};
}
// The colour at (x, y) of a 32-bit picture, such as a grab of the window.
inline Rgb pixelAt(const ToolkitBitmap& picture, int x, int y) {
  return rgbOf(picture.row(y) + 4 * x);
}

}  // namespace testing_support
