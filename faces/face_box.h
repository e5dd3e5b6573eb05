// A face found in a picture, as a box in that picture's pixels. Kept apart from the detector so
// that the framing rule can take a face box without depending on the detector itself.
#pragma once

struct FaceBox {
  int x = 0;  // left column
  int y = 0;  // top row
  int width = 0;
  int height = 0;
  friend bool operator==(const FaceBox&, const FaceBox&) = default;
};
