// The window tests' helpers: a picture whose pixels tell where they are, with the widget input
// (tests/common/qt_input.h) and the scripted modal answers (tests/common/scripted_responder.h).
#pragma once

#include <cstdint>

#include "imaging/toolkit.h"
#include "tests/common/qt_input.h"
#include "tests/common/scripted_responder.h"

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

}  // namespace testing_support
