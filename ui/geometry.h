// The layer's own small value types for what the window code reads back from the window system:
// rectangles in pixels and icons.
#pragma once

#include <memory>
#include <vector>

#include "imaging/toolkit.h"

namespace ui {

// A rectangle in pixels. right() and bottom() are the last pixel inside, so a rectangle that
// starts where another one's bottom() + 1 is touches it without overlap.
struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;

  int left() const { return x; }
  int top() const { return y; }
  int right() const { return x + w - 1; }
  int bottom() const { return y + h - 1; }
  int width() const { return w; }
  int height() const { return h; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// An icon: the same picture at several sizes (32-bit, with alpha). Copies share the pictures;
// two icons compare equal when they share them, as a copy of a loaded icon does. An icon may
// also name the program's icon resource that holds the same picture, for a backend that takes
// icons from the program file (Win32).
class Icon {
 public:
  Icon() = default;
  explicit Icon(std::vector<ToolkitBitmap> pictures, int resourceId = 0)
      : pictures_(std::make_shared<const std::vector<ToolkitBitmap>>(std::move(pictures))),
        resourceId_(resourceId) {}

  int resourceId() const { return resourceId_; }

  bool isNull() const { return pictures_ == nullptr || pictures_->empty(); }
  // The pictures, largest first as given; empty for a null icon.
  const std::vector<ToolkitBitmap>& pictures() const {
    static const std::vector<ToolkitBitmap> none;
    return pictures_ != nullptr ? *pictures_ : none;
  }
  // The picture of this side, or null.
  const ToolkitBitmap* pictureOfSize(int side) const {
    for (const ToolkitBitmap& picture : pictures()) {
      if (picture.width() == side && picture.height() == side) {
        return &picture;
      }
    }
    return nullptr;
  }
  friend bool operator==(const Icon& a, const Icon& b) { return a.pictures_ == b.pictures_; }

 private:
  std::shared_ptr<const std::vector<ToolkitBitmap>> pictures_;
  int resourceId_ = 0;
};

}  // namespace ui
