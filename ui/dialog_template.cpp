#include "ui/dialog_template.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QStyle>
#include <cmath>

namespace ui {
namespace {

// A mnemonic ampersand takes no room; "&&" shows one ampersand.
QString visibleCaption(const std::string& caption, ControlKind kind) {
  QString text = QString::fromStdString(caption);
  if (kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton ||
      kind == ControlKind::CheckBox) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text[i] == u'&' && i + 1 < text.size()) {
        ++i;
      }
      out += text[i];
    }
    return out;
  }
  return text;
}

bool hasVisibleCaption(ControlKind kind) {
  return kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton ||
         kind == ControlKind::StaticText || kind == ControlKind::CheckBox;
}

// Margins a push button draws around its text in the current style.
int buttonMargin() {
  const QStyle* style = QApplication::style();
  return style->pixelMetric(QStyle::PM_ButtonMargin) +
         2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
}

// Room a check box takes beside its caption: the box and the gap before the text.
int checkBoxIndicator() {
  const QStyle* style = QApplication::style();
  return style->pixelMetric(QStyle::PM_IndicatorWidth) +
         style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
}

}  // namespace

int DialogUnits::toPixelsX(int units) const {
  return static_cast<int>(std::lround(units * x_));
}
int DialogUnits::toPixelsY(int units) const {
  return static_cast<int>(std::lround(units * y_));
}

QRect DialogUnits::toPixels(int x, int y, int cx, int cy) const {
  const int left = toPixelsX(x);
  const int top = toPixelsY(y);
  return QRect(left, top, toPixelsX(x + cx) - left, toPixelsY(y + cy) - top);
}

DialogUnits baseDialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  const int averageWidth = (letters + 26) / 52;
  return DialogUnits(averageWidth / 4.0, metrics.height() / 8.0);
}

int captionWidthNeeded(ControlKind kind, const std::string& caption, const QFont& font) {
  const int text = QFontMetrics(font).horizontalAdvance(visibleCaption(caption, kind));
  if (kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton) {
    return text + buttonMargin();
  }
  if (kind == ControlKind::CheckBox) {
    return text + checkBoxIndicator() + 2;
  }
  return text + 1;
}

int captionHeightNeeded(ControlKind kind, const QFont& font) {
  const int text = QFontMetrics(font).height();
  if (kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton) {
    return text + buttonMargin();
  }
  return text;
}

DialogUnits dialogUnitsFor(const DialogTemplate& dialog, const QFont& font,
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
    sx = std::max(sx, static_cast<double>(need.width) / need.control->cx);
    sy = std::max(sy, static_cast<double>(need.height) / need.control->cy);
  }
  constexpr double kStep = 1.0 / 64;
  for (int attempt = 0; attempt < 4096; ++attempt) {
    const DialogUnits units(sx, sy);
    bool widthOk = true;
    bool heightOk = true;
    for (const Need& need : needs) {
      const ControlTemplate& c = *need.control;
      const QRect rect = units.toPixels(c.x, c.y, c.cx, c.cy);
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
