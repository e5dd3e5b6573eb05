// Dialog units: the caption as shown, and the mapping that gives every caption its room.
#include "ui/dialog_template.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

// Kinds not listed here get no room for a caption in dialogUnitsFor; they can still enlarge the
// dialog through a minimum pixel size.
bool hasVisibleCaption(ControlKind kind) {
  return kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton ||
         kind == ControlKind::StaticText || kind == ControlKind::CheckBox;
}

}  // namespace

std::string visibleCaption(const std::string& caption, ControlKind kind) {
  if (kind != ControlKind::PushButton && kind != ControlKind::DefaultPushButton &&
      kind != ControlKind::CheckBox) {
    return caption;
  }
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // Drops the mark and copies the character after it unexamined, so "&Save" gives "Save" and "A
    // && B" gives "A & B". An ampersand at the very end has nothing to mark and stays.
    if (caption[i] == '&' && i + 1 < caption.size()) {
      ++i;
    }
    out += caption[i];
  }
  return out;
}

int DialogUnits::toPixelsX(int units) const {
  return static_cast<int>(std::lround(units * x_));
}
int DialogUnits::toPixelsY(int units) const {
  return static_cast<int>(std::lround(units * y_));
}

// Rounds the edges rather than the size, so controls that touch in the template still touch in
// pixels. The same size can therefore differ by a pixel: at 1.5 pixels per unit, one unit at x = 0
// spans 0 to 2, at x = 1 it spans 2 to 3.
Rect DialogUnits::toPixels(int x, int y, int cx, int cy) const {
  const int left = toPixelsX(x);
  const int top = toPixelsY(y);
  return Rect{left, top, toPixelsX(x + cx) - left, toPixelsY(y + cy) - top};
}

DialogUnits baseDialogUnits(const CaptionMetrics& font) {
  const int letters = font.textWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Adding half of 52 rounds the mean letter width to the nearest pixel: 350 gives 376 / 52 = 7,
  // hence 1.75 pixels per horizontal unit.
  const int averageWidth = (letters + 26) / 52;
  return DialogUnits(averageWidth / 4.0, font.lineHeight() / 8.0);
}

int captionWidthNeeded(ControlKind kind, const std::string& caption, const CaptionMetrics& font) {
  const int text = font.textWidth(visibleCaption(caption, kind));
  if (kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton) {
    return text + font.buttonMargin();
  }
  if (kind == ControlKind::CheckBox) {
    return text + font.checkBoxIndicator() + 2;
  }
  return text + 1;
}

int captionHeightNeeded(ControlKind kind, const CaptionMetrics& font) {
  const int text = font.lineHeight();
  if (kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton) {
    return text + font.buttonMargin();
  }
  return text;
}

// Each axis has one scale for the whole dialog, which starts at the font's own and only grows, so
// the template's proportions along an axis hold.
DialogUnits dialogUnitsFor(const DialogTemplate& dialog, const CaptionMetrics& font,
                           const std::vector<MinimumPixelSize>& minimumSizes) {
  const DialogUnits base = baseDialogUnits(font);
  double sx = base.pixelsPerUnitX();
  double sy = base.pixelsPerUnitY();

  struct Need {
    const ControlTemplate* control;
    int width;
    int height;
  };
  std::vector<Need> needs;
  for (const ControlTemplate& control : dialog.controls) {
    int width = 0;
    int height = 0;
    if (hasVisibleCaption(control.kind) && !control.caption.empty()) {
      width = captionWidthNeeded(control.kind, control.caption, font);
      height = captionHeightNeeded(control.kind, font);
    }
    // A minimum adds to the caption's need by taking the larger, and also counts for controls
    // without a caption.
    for (const MinimumPixelSize& minimum : minimumSizes) {
      if (minimum.id == control.id) {
        width = std::max(width, minimum.width);
        height = std::max(height, minimum.height);
      }
    }
    if (width > 0 || height > 0) {
      needs.push_back({&control, width, height});
    }
  }

  // Start from the largest ratio any control asks for, then creep up in small steps until the
  // rounded edges give every control its room as well.
  for (const Need& need : needs) {
    // A control 30 units wide that needs 60 pixels raises a scale of 1.75 to 2.0. The template
    // size is the divisor, so a control with a need must not have a zero size.
    sx = std::max(sx, static_cast<double>(need.width) / need.control->cx);
    sy = std::max(sy, static_cast<double>(need.height) / need.control->cy);
  }
  constexpr double kStep = 1.0 / 64;
  // The limit ends the search after at most 64 extra pixels per unit, and the scales reached are
  // then used as they are.
  for (int attempt = 0; attempt < 4096; ++attempt) {
    const DialogUnits units(sx, sy);
    bool widthOk = true;
    bool heightOk = true;
    for (const Need& need : needs) {
      const ControlTemplate& c = *need.control;
      const Rect rect = units.toPixels(c.x, c.y, c.cx, c.cy);
      widthOk = widthOk && rect.width() >= need.width;
      heightOk = heightOk && rect.height() >= need.height;
    }
    if (widthOk && heightOk) {
      break;
    }
    if (!widthOk) {
      sx += kStep;
    }
    if (!heightOk) {
      sy += kStep;
    }
  }
  return DialogUnits(sx, sy);
}

}  // namespace ui
