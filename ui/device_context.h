// Painting on a control from its dialog's paint handler: a device context for the control's
// client area, with a clip rectangle, a black brush, rectangles and toolkit bitmaps.
#pragma once

#include <QPainter>

#include "imaging/toolkit.h"

namespace ui {

class Control;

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

  QPainter& painter() { return painter_; }

 private:
  Control& control_;
  QPainter painter_;
  QColor brush_ = Qt::white;
};

// Draws bitmap 1:1 with its top-left corner at (x, y), any depth the toolkit makes. 32-bit
// pixels are drawn opaque: the window shows photos, and their alpha means nothing on screen.
void drawBitmap(DeviceContext& context, int x, int y, const ToolkitBitmap& bitmap);

// The bitmap as a Qt image of the same size; a 32-bit bitmap is shared, not copied, so it must
// outlive the image.
QImage bitmapImage(const ToolkitBitmap& bitmap);

}  // namespace ui
