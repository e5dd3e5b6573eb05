// What a control of the Win32 backend draws over its own look (what device contexts painted on
// it), read back in device pixels on a background of kUnpainted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ui/win32/native.h"

namespace testing_support {

inline constexpr std::uint32_t kUnpainted = 0x00FF00FFU;

class Painted {
 public:
  explicit Painted(ui::Control& control) {
    RECT client;
    GetClientRect(ui::win32::hwnd(control), &client);
    width_ = client.right;
    height_ = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, width_, -height_, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP surface = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(dc, surface);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    std::fill(pixels, pixels + width_ * height_, kUnpainted);
    control.native().drawPaintSurface(dc);
    GdiFlush();
    pixels_.assign(pixels, pixels + width_ * height_);
    SelectObject(dc, previous);
    DeleteObject(surface);
    DeleteDC(dc);
  }
  // The colour at (x, y): 0xRRGGBB.
  std::uint32_t at(int x, int y) const { return pixels_[y * width_ + x] & 0xFFFFFFU; }
  bool inside(int x, int y) const { return x < width_ && y < height_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace testing_support
