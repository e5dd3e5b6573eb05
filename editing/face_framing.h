// The framing of a face: the zoom and pan whose 160 × 160 square shows a person's head and
// shoulders, for the window's Frame Face button and the command-line tool's --frame face.
#pragma once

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
