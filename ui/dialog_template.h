// A dialog described as data: caption, size and a table of controls, all in dialog units. The
// table order is the creation order and the tab order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/geometry.h"

namespace ui {

enum class ControlKind {
  PushButton,
  DefaultPushButton,  // the button that Enter presses
  HorizontalScrollBar,
  VerticalScrollBar,
  Trackbar,     // horizontal, no tick marks
  ListView,     // report style with a column header
  StaticText,   // left-aligned, one line
  EtchedFrame,  // an empty etched rectangle that the owner may paint into
  Icon,         // shows an icon resource at its natural size
  CheckBox,     // a box with its caption to the right, checked and unchecked by a click
};

// Style bits of a control that change behaviour.
inline constexpr unsigned kTabStop = 0x1;
inline constexpr unsigned kMultipleSelection = 0x2;  // list view: more than one item at once
inline constexpr unsigned kBorder = 0x4;
inline constexpr unsigned kNoPrefix = 0x8;  // static text: an ampersand is shown as is

struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::StaticText;
  std::string caption;  // for an icon control, the decimal id of the icon resource
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  bool visible = true;
  unsigned style = 0;
};

// Window styles of a dialog.
inline constexpr unsigned kSystemMenu = 0x1;   // has a system menu (About item goes there)
inline constexpr unsigned kMinimizeBox = 0x2;  // can be minimized; also gets a task-bar entry
inline constexpr unsigned kModalFrame = 0x4;   // a secondary box over its owner

struct DialogTemplate {
  int id = 0;
  std::string caption;
  int cx = 0;  // client size in dialog units
  int cy = 0;
  unsigned style = 0;
  std::vector<ControlTemplate> controls;
};

// Dialog units to pixels. A horizontal unit is a quarter of the font's average character width
// and a vertical unit an eighth of its height; both are then raised where a control needs more
// room, so that every caption fits and the preview frame holds its picture at any font size.
class DialogUnits {
 public:
  DialogUnits(double pixelsPerUnitX, double pixelsPerUnitY)
      : x_(pixelsPerUnitX), y_(pixelsPerUnitY) {}

  // Edges are rounded, not sizes, so that controls that touch in dialog units touch on screen.
  int toPixelsX(int units) const;
  int toPixelsY(int units) const;
  Rect toPixels(int x, int y, int cx, int cy) const;
  double pixelsPerUnitX() const { return x_; }
  double pixelsPerUnitY() const { return y_; }

 private:
  double x_;
  double y_;
};

// What the mapping needs to know of the dialog font and of the controls' look; each backend
// measures its own.
class CaptionMetrics {
 public:
  virtual ~CaptionMetrics() = default;
  // Pixels one line of UTF-8 text takes across.
  virtual int textWidth(std::string_view text) const = 0;
  // Pixels from one line of text to the next.
  virtual int lineHeight() const = 0;
  // Pixels a push button draws around its text, both sides together.
  virtual int buttonMargin() const = 0;
  // Pixels a check box takes beside its caption: the box and the gap before the text.
  virtual int checkBoxIndicator() const = 0;
};

// Base units of a font the way the original platform measures them: the average width of the
// 52 Latin letters (rounded) and the line height.
DialogUnits baseDialogUnits(const CaptionMetrics& font);

// A control that must hold a picture of at least this many pixels (the frame the window paints
// its preview into).
struct MinimumPixelSize {
  int id = 0;
  int width = 0;
  int height = 0;
};

// The mapping used to build a dialog: the font's base units, raised until every caption of the
// template fits its control at that font and every control in minimumSizes reaches its size.
DialogUnits dialogUnitsFor(const DialogTemplate& dialog, const CaptionMetrics& font,
                           const std::vector<MinimumPixelSize>& minimumSizes);

// Pixels a caption needs inside a control of this kind at this font (width, height).
int captionWidthNeeded(ControlKind kind, const std::string& caption, const CaptionMetrics& font);
int captionHeightNeeded(ControlKind kind, const CaptionMetrics& font);

// The caption as shown: a mnemonic ampersand of a button or check box takes no room, and "&&"
// shows one ampersand.
std::string visibleCaption(const std::string& caption, ControlKind kind);

}  // namespace ui
