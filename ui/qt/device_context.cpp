// Device contexts over QPainter, on the surface each control keeps for them.
#include "ui/device_context.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstring>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/display_scale.h"
#include "ui/qt/widgets.h"

namespace ui {

class NativeContext {
 public:
  explicit NativeContext(Control& control) : control(control) {
    painter.begin(&control.native().paintSurface());
  }
  Control& control;
  QPainter painter;
  QColor brush = Qt::white;
};

DeviceContext::DeviceContext(Control& control)
    : native_(std::make_unique<NativeContext>(control)) {}

DeviceContext::~DeviceContext() {
  native_->painter.end();
  // Painting from the dialog's paint handler is shown when the control paints next, in the
  // same pass; anywhere else the control is asked to show it.
  if (!native_->control.owner().painting()) {
    native_->control.native().widget()->update();
  }
}

void DeviceContext::IntersectClipRect(int left, int top, int right, int bottom) {
  native_->painter.setClipRect(QRect(left, top, right - left, bottom - top), Qt::IntersectClip);
}

void DeviceContext::SelectStockBlackBrush() {
  native_->brush = Qt::black;
}

void DeviceContext::Rectangle(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) {
    return;
  }
  QPainter& painter = native_->painter;
  const QRect rect(left, top, right - left, bottom - top);
  painter.fillRect(rect, native_->brush);
  painter.setPen(QPen(Qt::black, 0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

void DeviceContext::DrawBitmap(int x, int y, const ToolkitBitmap& bitmap) {
  const DisplayScale scale = DisplayScale::ofRatio(native_->painter.device()->devicePixelRatioF());
  QImage image = qt::bitmapImage(pictureAtScale(bitmap, scale));
  if (!image.isNull()) {
    image.setDevicePixelRatio(scale.factor());
    native_->painter.drawImage(QPoint(x, y), image);
  }
}

namespace qt {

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

QImage bitmapImageWithAlpha(const ToolkitBitmap& bitmap) {
  if (bitmap.empty() || bitmap.bitsPerPixel() != 32) {
    return bitmapImage(bitmap);
  }
  QImage image(bitmap.width(), bitmap.height(), QImage::Format_ARGB32);
  for (int y = 0; y < bitmap.height(); ++y) {
    const std::uint8_t* in = bitmap.row(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < bitmap.width(); ++x, in += 4) {
      out[x] = qRgba(in[2], in[1], in[0], in[3]);
    }
  }
  return image;
}

QIcon toQIcon(const Icon& icon) {
  QIcon out;
  for (const ToolkitBitmap& picture : icon.pictures()) {
    out.addPixmap(QPixmap::fromImage(bitmapImageWithAlpha(picture)));
  }
  return out;
}

}  // namespace qt
}  // namespace ui
