// The framing of a face: the zoom and pan whose 160 × 160 square shows a person's head and
// shoulders, for the window's Frame Face button and the command-line tool's --frame face.
#pragma once

#include <optional>
#include <vector>

#include "faces/face_box.h"
#include "imaging/toolkit.h"

// A zoom position and two pan positions, each 0..100.
struct Framing {
  int zoom = 0;
  int panX = 0;
  int panY = 0;
  friend bool operator==(const Framing&, const Framing&) = default;
};

// The width a framed face takes in the square: half of it, leaving room for hair and shoulders.
inline constexpr int kFramedFaceWidth = 80;
// How far down the square the eyes go: a little above the middle.
inline constexpr int kFramedEyeRow = 72;
// Where the eyes lie in a detector's face box, as a share of its height from the top.
inline constexpr double kEyeLineInBox = 0.4;

// The framing of face (a box in the pixels of the upright picture of the given size, before any
// enlarging): the zoom whose working picture makes the face nearest kFramedFaceWidth wide (100
// when it stays narrower even there, 0 when it is wider already there), and the pan positions
// that put the face's centre across the middle and its eyes at kFramedEyeRow, or as near as the
// picture's edges allow. An axis without room to pan gets position 50.
Framing frameFace(BitmapSize picture, const FaceBox& face);

// The upright size of a picture before enlarging, from the size its file stores (before an EXIF
// turn) and the size of its enlarged picture.
BitmapSize uprightSize(BitmapSize stored, BitmapSize enlarged);

// A face and the framing of it, both in the pixels of the upright picture before enlarging.
struct FaceFraming {
  std::optional<FaceBox> face;  // none found: framing is the caller's own start
  Framing framing;
};

// The framings of faces found on an enlarged picture (of size enlarged), in the order given: each
// box is turned into the pixels of the upright picture before enlarging (of size upright) and
// framed there, so that a small picture is framed as its own pixels say.
std::vector<FaceFraming> frameFaces(const std::vector<FaceBox>& faces, BitmapSize enlarged,
                                    BitmapSize upright);
