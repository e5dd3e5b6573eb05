// What the controls keep the same on every backend: the scroll bars' range, page and position.
#include "ui/controls.h"

#include <algorithm>

namespace ui {

void ScrollBar::SetScrollInfo(const ScrollInfo& info, bool /*redraw*/) {
  info_ = info;
  showInfo();
  SetScrollPos(info_.nPos);
}

int ScrollBar::SetScrollPos(int position, bool /*redraw*/) {
  const int previous = info_.nPos;
  info_.nPos = std::clamp(position, info_.nMin, std::max(info_.nMin, GetScrollLimit()));
  showPosition();
  return previous;
}

void ScrollBar::GetScrollRange(int* minimum, int* maximum) const {
  *minimum = info_.nMin;
  *maximum = info_.nMax;
}

int ScrollBar::GetScrollLimit() const {
  // The thumb covers a page, so the last position is where the page ends at the maximum.
  return info_.nPage > 0 ? info_.nMax - static_cast<int>(info_.nPage) + 1 : info_.nMax;
}

}  // namespace ui
