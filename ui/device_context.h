// Painting on a control from its dialog's paint handler: a device context for the control's
// client area, with a clip rectangle, a black brush, rectangles and toolkit bitmaps.
#pragma once

#include <memory>

#include "imaging/toolkit.h"

namespace ui {

class Control;
class NativeContext;  // the backend's painter

class DeviceContext {
 public:
  // What is painted stays on the control until its dialog paints again.
  explicit DeviceContext(Control& control);
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  // Narrows the clipping region to the rectangle from (left, top) to (right, bottom), exclusive.
  void IntersectClipRect(int left, int top, int right, int bottom);
  // Fills with black from now on; until then with white.
  void SelectStockBlackBrush();
  // Fills the rectangle (exclusive right and bottom) with the brush and outlines it with the
  // black pen.
  void Rectangle(int left, int top, int right, int bottom);
  // Draws bitmap 1:1 with its top-left corner at (x, y), any depth the toolkit makes. 32-bit
  // pixels are drawn opaque: the window shows photos, and their alpha means nothing on screen.
  void DrawBitmap(int x, int y, const ToolkitBitmap& bitmap);

  NativeContext& native() { return *native_; }

 private:
  std::unique_ptr<NativeContext> native_;
};

inline void drawBitmap(DeviceContext& context, int x, int y, const ToolkitBitmap& bitmap) {
  context.DrawBitmap(x, y, bitmap);
}

}  // namespace ui
