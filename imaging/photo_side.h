// The side, in pixels, of the square picture the phone shows for a caller. Editing crops every
// photo to it and the photo records store pictures of it, so both layers take it from here, the
// one layer below them both.
#pragma once

inline constexpr int kPhotoSide = 160;
