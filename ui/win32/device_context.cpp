// Device contexts over GDI, on the surface each control keeps for them, and the DIBs and icon
// handles made from toolkit bitmaps. The caller paints in the layer's pixels; each is drawn at
// the dialog's scale.
#include "ui/device_context.h"

#include <cstring>

#include "ui/win32/dpi.h"
#include "ui/win32/native.h"

namespace ui {

class NativeContext {
 public:
  explicit NativeContext(Control& control)
      : control(control), dc(control.native().beginPainting()), scale(win32::scaleOf(control)) {}
  Control& control;
  HDC dc;
  DisplayScale scale;
  bool blackBrush = false;

  // A rectangle of the layer's pixels on the device; touching rectangles stay touching.
  RECT toDevice(int left, int top, int right, int bottom) const {
    return RECT{scale.toDevice(left), scale.toDevice(top), scale.toDevice(right),
                scale.toDevice(bottom)};
  }

  // Records what was painted, within the clip.
  void painted(RECT rect) {
    RECT clip;
    if (GetClipBox(dc, &clip) != ERROR) {
      IntersectRect(&rect, &rect, &clip);
    }
    control.native().painted(rect);
  }
};

DeviceContext::DeviceContext(Control& control)
    : native_(std::make_unique<NativeContext>(control)) {}

DeviceContext::~DeviceContext() {
  SelectClipRgn(native_->dc, nullptr);
  // Painting from the dialog's paint handler is shown when the control paints next, in the
  // same pass; anywhere else the control is asked to show it.
  if (!native_->control.owner().painting()) {
    InvalidateRect(win32::hwnd(native_->control), nullptr, FALSE);
  }
}

void DeviceContext::IntersectClipRect(int left, int top, int right, int bottom) {
  const RECT device = native_->toDevice(left, top, right, bottom);
  ::IntersectClipRect(native_->dc, device.left, device.top, device.right, device.bottom);
}

void DeviceContext::SelectStockBlackBrush() {
  native_->blackBrush = true;
}

void DeviceContext::Rectangle(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) {
    return;
  }
  HDC dc = native_->dc;
  const RECT device = native_->toDevice(left, top, right, bottom);
  const HGDIOBJ brush =
      SelectObject(dc, GetStockObject(native_->blackBrush ? BLACK_BRUSH : WHITE_BRUSH));
  const HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  ::Rectangle(dc, device.left, device.top, device.right, device.bottom);
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  native_->painted(device);
}

void DeviceContext::DrawBitmap(int x, int y, const ToolkitBitmap& bitmap) {
  if (bitmap.empty()) {
    return;
  }
  const ToolkitBitmap shown = pictureAtScale(bitmap, native_->scale);
  win32::Dib dib = win32::dibOf(shown);
  const int left = native_->scale.toDevice(x);
  const int top = native_->scale.toDevice(y);
  SetDIBitsToDevice(native_->dc, left, top, static_cast<DWORD>(shown.width()),
                    static_cast<DWORD>(shown.height()), 0, 0, 0, static_cast<UINT>(shown.height()),
                    dib.pixels.data(), dib.info(), DIB_RGB_COLORS);
  native_->painted(RECT{left, top, left + shown.width(), top + shown.height()});
}

namespace win32 {

Dib dibOf(const ToolkitBitmap& bitmap) {
  Dib dib;
  const int bits = bitmap.bitsPerPixel();
  dib.header.biSize = sizeof dib.header;
  dib.header.biWidth = bitmap.width();
  dib.header.biHeight = -bitmap.height();  // top-down, as the toolkit keeps its rows
  dib.header.biPlanes = 1;
  dib.header.biBitCount = static_cast<WORD>(bits);
  dib.header.biCompression = BI_RGB;
  if (bits <= 8) {
    const auto& palette = bitmap.palette();
    const std::size_t colours = std::min<std::size_t>(palette.size(), std::size_t{1} << bits);
    for (std::size_t i = 0; i < colours; ++i) {
      dib.colours[i] = RGBQUAD{palette[i].blue, palette[i].green, palette[i].red, 0};
    }
    dib.header.biClrUsed = static_cast<DWORD>(colours);
  }
  // DIB rows start on four-byte boundaries; the toolkit packs them.
  const std::size_t stride = (static_cast<std::size_t>(bitmap.width()) * bits + 31) / 32 * 4;
  dib.pixels.assign(stride * static_cast<std::size_t>(bitmap.height()), 0);
  const std::size_t copied = std::min(stride, bitmap.rowBytes());
  for (int y = 0; y < bitmap.height(); ++y) {
    std::memcpy(dib.pixels.data() + stride * static_cast<std::size_t>(y), bitmap.row(y), copied);
  }
  return dib;
}

HICON iconHandle(const Icon& icon, int side) {
  if (icon.resourceId() != 0) {
    // The same picture as the program file shows, from its icon resource.
    if (auto* loaded = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                                     MAKEINTRESOURCEW(icon.resourceId()),
                                                     IMAGE_ICON, side, side, LR_DEFAULTCOLOR))) {
      return loaded;
    }
  }
  const ToolkitBitmap* picture = icon.pictureOfSize(side);
  if (picture == nullptr && !icon.pictures().empty()) {
    picture = &icon.pictures().front();
  }
  if (picture == nullptr || picture->bitsPerPixel() != 32) {
    return nullptr;
  }
  Dib dib = dibOf(*picture);
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(nullptr, dib.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (colour == nullptr) {
    return nullptr;
  }
  std::memcpy(bits, dib.pixels.data(), dib.pixels.size());
  // The alpha channel says what is transparent; the mask is ignored for 32-bit colour.
  HBITMAP mask = CreateBitmap(picture->width(), picture->height(), 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON handle = CreateIconIndirect(&info);
  DeleteObject(mask);
  DeleteObject(colour);
  return handle;
}

}  // namespace win32
}  // namespace ui
