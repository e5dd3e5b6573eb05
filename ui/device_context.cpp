#include "ui/device_context.h"

#include <QImage>
#include <QWidget>
#include <cstring>

#include "ui/controls.h"
#include "ui/dialog.h"

namespace ui {

DeviceContext::DeviceContext(Control& control) : control_(control) {
  painter_.begin(&control.paintSurface());
}

DeviceContext::~DeviceContext() {
  painter_.end();
  // Painting from the dialog's paint handler is shown when the control paints next, in the
  // same pass; anywhere else the control is asked to show it.
  if (!control_.owner().painting()) {
    control_.widget()->update();
  }
}

void DeviceContext::IntersectClipRect(int left, int top, int right, int bottom) {
  painter_.setClipRect(QRect(left, top, right - left, bottom - top), Qt::IntersectClip);
}

void DeviceContext::SelectStockBlackBrush() {
  brush_ = Qt::black;
}

void DeviceContext::Rectangle(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) {
    return;
  }
  const QRect rect(left, top, right - left, bottom - top);
  painter_.fillRect(rect, brush_);
  painter_.setPen(QPen(Qt::black, 0));
  painter_.setBrush(Qt::NoBrush);
  painter_.drawRect(rect.adjusted(0, 0, -1, -1));
}

QImage bitmapImage(const ToolkitBitmap& bitmap) {
  const int width = bitmap.width();
  const int height = bitmap.height();
  if (bitmap.empty()) {
    return {};
  }
  switch (bitmap.bitsPerPixel()) {
    case 32:
    case 24: {
      // The fourth byte of a 32-bit pixel is not painted: the saved photo keeps only the colours,
      // so the preview shows them opaque too.
      const int bytesPerPixel = bitmap.bitsPerPixel() / 8;
      QImage image(width, height, QImage::Format_RGB32);
      for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = bitmap.row(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += bytesPerPixel) {
          out[x] = qRgb(in[2], in[1], in[0]);
        }
      }
      return image;
    }
    case 8:
    case 1: {
      // Qt wants 32-bit aligned rows, the toolkit packs them; copy row by row.
      QImage image(width, height,
                   bitmap.bitsPerPixel() == 8 ? QImage::Format_Indexed8 : QImage::Format_Mono);
      QList<QRgb> colours;
      for (const PaletteEntry& entry : bitmap.palette()) {
        colours.push_back(qRgb(entry.red, entry.green, entry.blue));
      }
      image.setColorTable(colours);
      for (int y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(y), bitmap.row(y), bitmap.rowBytes());
      }
      return image;
    }
    default:
      return {};
  }
}

void drawBitmap(DeviceContext& context, int x, int y, const ToolkitBitmap& bitmap) {
  const QImage image = bitmapImage(bitmap);
  if (!image.isNull()) {
    context.painter().drawImage(QPoint(x, y), image);
  }
}

}  // namespace ui
