// The program's icon, drawn from its shapes at every size asked for.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/resources.h"

namespace {

// The icon's shapes on its 32-unit grid, each filled and, when it has one, outlined with a black
// line one unit wide centred on its edge.
struct Colour {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kDarkGray{128, 128, 128};
constexpr Colour kLightGray{192, 192, 192};
constexpr Colour kNavy{0, 0, 128};
constexpr Colour kYellow{255, 255, 0};
constexpr Colour kTeal{0, 128, 128};

// A rectangle with rounded corners (radius 0 for square ones); grown by `by` on every side.
bool inRoundedRect(double x, double y, double left, double top, double width, double height,
                   double radius, double by) {
  const double l = left - by;
  const double t = top - by;
  const double r = left + width + by;
  const double b = top + height + by;
  if (x < l || x > r || y < t || y > b) {
    return false;
  }
  const double corner = std::max(0.0, radius + by);
  const double cx = std::clamp(x, l + corner, r - corner);
  const double cy = std::clamp(y, t + corner, b - corner);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= corner * corner;
}

struct Box {
  double left, top, width, height, radius;
  Colour fill;
  bool outlined;
};

// The portrait's shoulders: under the curve from (10, 19) up to (22, 19) and above the line
// that closes it.
bool inShoulders(double x, double y) {
  if (x < 10 || x > 22 || y > 19) {
    return false;
  }
  auto point = [](double t, double p0, double p1, double p2, double p3) {
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
  };
  double lo = 0;
  double hi = 1;
  for (int i = 0; i < 30; ++i) {  // x grows with t along this curve
    const double mid = (lo + hi) / 2;
    (point(mid, 10, 10, 22, 22) < x ? lo : hi) = mid;
  }
  return y >= point(lo, 19, 14.5, 14.5, 19);
}

bool inHead(double x, double y) {
  const double dx = (x - 16) / 3;
  const double dy = (y - 11.25) / 3.25;
  return dx * dx + dy * dy <= 1;
}

// The colour at a point of the grid, or nothing where the icon is transparent.
bool colourAt(double x, double y, Colour& colour) {
  static const std::vector<Box> outlined = {
      {22, 0.5, 2, 4, 0, kDarkGray, true},     // antenna
      {6.5, 3.5, 19, 28, 3, kDarkGray, true},  // body
      {9.5, 6.5, 13, 13, 0, kNavy, true},      // screen
  };
  bool any = false;
  for (const Box& box : outlined) {
    if (inRoundedRect(x, y, box.left, box.top, box.width, box.height, box.radius, 0.5)) {
      any = true;
      const bool inside =
          inRoundedRect(x, y, box.left, box.top, box.width, box.height, box.radius, -0.5);
      colour = inside ? box.fill : kBlack;
    }
  }
  if (inShoulders(x, y)) {
    colour = kTeal;
  }
  if (inHead(x, y)) {
    colour = kYellow;
  }
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      if (inRoundedRect(x, y, 10 + column * 4.5, 22 + row * 3, 3, 2, 0, 0)) {
        colour = kLightGray;
      }
    }
  }
  return any;
}

}  // namespace

// Each pixel averages 4 × 4 points of the grid, so that edges are smooth at every size.
ToolkitBitmap drawIcon(int size) {
  ToolkitBitmap icon;
  createBitmap(icon, size, size, 32, true, {});
  constexpr int kSamples = 4;
  const double unit = 32.0 / size;
  for (int py = 0; py < size; ++py) {
    std::uint8_t* out = icon.row(py);
    for (int px = 0; px < size; ++px, out += 4) {
      int red = 0;
      int green = 0;
      int blue = 0;
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = (px + (sx + 0.5) / kSamples) * unit;
          const double y = (py + (sy + 0.5) / kSamples) * unit;
          Colour colour{};
          if (colourAt(x, y, colour)) {
            red += colour.red;
            green += colour.green;
            blue += colour.blue;
            ++covered;
          }
        }
      }
      if (covered > 0) {
        out[0] = static_cast<std::uint8_t>(blue / covered);
        out[1] = static_cast<std::uint8_t>(green / covered);
        out[2] = static_cast<std::uint8_t>(red / covered);
        out[3] = static_cast<std::uint8_t>(covered * 255 / (kSamples * kSamples));
      }
    }
  }
  return icon;
}
