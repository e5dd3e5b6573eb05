// The Qt backend at the display's device pixel ratio: the preview painted at the display's
// pixels, each phone pixel a square of its own colour at whole ratios. CMake runs these again
// with QT_SCALE_FACTOR 1.5 and 2, naming the ratio in QUENDREL_EXPECT_RATIO.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <cstdlib>

#include "ui/device_context.h"
#include "ui/dialog.h"
#include "ui/display_scale.h"
#include "ui/qt/widgets.h"

namespace {

// Opens a dialog with a single etched frame, draws a picture into it through a DeviceContext and
// reads the control's paint surface back as a QImage. Each picture pixel carries its own position
// as its colour, and colourAt computes the same colour for the comparison, so a shifted or wrongly
// scaled pixel shows up as a mismatch. The ratio is taken from the widget; the environment
// variable only confirms it.
constexpr int kFrame = 20;
// Below 256, so that a coordinate fits in one colour byte.
constexpr int kPreviewSide = 160;

const ui::DialogTemplate& frameTemplate() {
  static const ui::DialogTemplate dialog{
      .id = 3,
      .caption = "Scale",
      .cx = 120,
      .cy = 100,
      .style = 0,
      .controls = {{kFrame, ui::ControlKind::EtchedFrame, "", 5, 5, 40, 40, true, 0}}};
  return dialog;
}

class FrameDialog : public ui::Dialog {
 public:
  FrameDialog() : ui::Dialog(frameTemplate(), nullptr) {
    // Set before Create() so that the minimum is known when the window is built.
    requireMinimumSize(kFrame, kPreviewSide, kPreviewSide);
    Create();
  }
};

QRgb colourAt(int x, int y) {
  return qRgb(0, y, x);
}

TEST(DisplayScaleQt, ThePreviewIsPaintedAtTheDisplaysPixels) {
  FrameDialog dialog;
  ui::Control& frame = *dialog.GetDlgItem(kFrame);
  const qreal ratio = frame.native().widget()->devicePixelRatioF();
  if (const char* expected = std::getenv("QUENDREL_EXPECT_RATIO")) {
    ASSERT_DOUBLE_EQ(ratio, std::atof(expected));
  }
  ToolkitBitmap picture;
  createBitmap(picture, kPreviewSide, kPreviewSide, 32, false, {});
  for (int y = 0; y < kPreviewSide; ++y) {
    for (int x = 0; x < kPreviewSide; ++x) {
      std::uint8_t* pixel = picture.row(y) + 4 * x;
      // Byte 0 is blue and byte 1 green, matching qRgb(0, y, x) in colourAt: pixel (3, 7) is
      // 0xFF000703 there.
      pixel[0] = static_cast<std::uint8_t>(x);
      pixel[1] = static_cast<std::uint8_t>(y);
    }
  }
  {
    // The context ends with this block, so drawing is over before the surface is read.
    ui::DeviceContext dc(frame);
    dc.DrawBitmap(0, 0, picture);
  }
  const QImage& surface = frame.native().paintSurface();
  const ui::DisplayScale scale = ui::DisplayScale::ofRatio(ratio);
  const int side = scale.toDevice(kPreviewSide);
  ASSERT_GE(surface.width(), side);
  ASSERT_GE(surface.height(), side);
  EXPECT_EQ(surface.pixel(0, 0), colourAt(0, 0));
  // At ratio 1.5 the side is 240, and device pixel 239 lies wholly within picture pixel 159, so
  // the corner is unblended even between whole ratios.
  EXPECT_EQ(surface.pixel(side - 1, side - 1), colourAt(kPreviewSide - 1, kPreviewSide - 1));
  if (side < surface.width()) {
    EXPECT_EQ(qAlpha(surface.pixel(side, 0)), 0) << "painted beyond the picture";
  }
  if (scale.whole()) {
    const int factor = scale.dpi() / ui::kBaseDpi;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        // At factor 2, device pixels 6 and 7 both come from picture pixel 3. ASSERT stops at the
        // first mismatch instead of reporting thousands.
        ASSERT_EQ(surface.pixel(x, y), colourAt(x / factor, y / factor)) << x << "," << y;
      }
    }
  }
}

}  // namespace
