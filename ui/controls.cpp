// What the controls keep the same on every backend: the scroll bars' range, page and position,
// and the list view's fill column.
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

void ListView::FitFillColumn() {
  if (fillColumn_ < 0 || fillColumn_ >= GetColumnCount()) {
    return;
  }
  int others = 0;
  for (int column = 0; column < GetColumnCount(); ++column) {
    others += column != fillColumn_ ? GetColumnWidth(column) : 0;
  }
  const int width = std::max(0, GetClientWidth() - others);
  if (width != GetColumnWidth(fillColumn_)) {
    SetColumnWidth(fillColumn_, width);
  }
}

}  // namespace ui
