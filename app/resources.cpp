#include "app/resources.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "ui/dialog.h"

namespace {

using ui::ControlKind;
using ui::ControlTemplate;
using ui::DialogTemplate;
using ui::kBorder;
using ui::kMultipleSelection;
using ui::kTabStop;

const DialogTemplate& mainWindowTemplate() {
  // The buttons carry mnemonics (Alt and the underlined letter), each letter once.
  static const DialogTemplate dialog{
      .id = IDD_QUENDREL_DIALOG,
      .caption = "Quendrel",
      .cx = 320,
      .cy = 234,
      .style = ui::kSystemMenu | ui::kMinimizeBox,
      .controls = {
          {IDC_SAVE, ControlKind::DefaultPushButton, "&Save", 255, 5, 56, 14, true, kTabStop},
          {IDC_OPEN_IMAGEDB, ControlKind::PushButton, "&Open ImageDB", 255, 19, 56, 14, true,
           kTabStop},
          {IDC_ADD_IMAGE, ControlKind::PushButton, "&Add Image", 255, 33, 56, 14, true, kTabStop},
          {IDC_DELETE_IMAGE, ControlKind::PushButton, "Delete Image", 255, 63, 56, 14, false,
           kTabStop},
          {IDC_REPLACE_IMAGE, ControlKind::PushButton, "&Replace Image", 255, 48, 56, 14, true,
           kTabStop},
          {IDC_EXIT, ControlKind::PushButton, "E&xit", 255, 77, 56, 14, true, kTabStop},
          {IDC_PAN_HORIZONTAL, ControlKind::HorizontalScrollBar, "", 7, 104, 108, 11, true, 0},
          {IDC_PAN_VERTICAL, ControlKind::VerticalScrollBar, "", 115, 5, 12, 99, true, 0},
          {IDC_ZOOM, ControlKind::Trackbar, "Slider1", 139, 38, 96, 12, true, kTabStop},
          // The preview takes the keyboard after the zoom: arrows and pages pan, + and - zoom.
          {IDC_PREVIEW, ControlKind::EtchedFrame, "", 7, 5, 107, 99, true, kTabStop},
          {IDC_PHOTO_LIST, ControlKind::ListView, "List1", 7, 120, 304, 107, true,
           kTabStop | kBorder | kMultipleSelection},
          {IDC_ZOOM_VALUE, ControlKind::StaticText, "Zoom", 173, 50, 40, 12, false, 0},
          {IDC_PAN_HORIZONTAL_VALUE, ControlKind::StaticText, "Value", 120, 107, 40, 12, false, 0},
          {IDC_PAN_VERTICAL_VALUE, ControlKind::StaticText, "Value", 129, 25, 40, 12, false, 0},
          {IDC_FINALIZE_IMAGE, ControlKind::PushButton, "&Finalize Current Image", 142, 73, 78, 14,
           true, kTabStop},
          {IDC_ZOOM_LABEL, ControlKind::StaticText, "Zoom", 174, 50, 40, 12, true, 0},
          // Added since the window's first layout, in free space: the gap of the button column
          // and the space under Finalize.
          {IDC_REMOVE_IMAGE, ControlKind::PushButton, "Re&move Image", 255, 63, 56, 14, true,
           kTabStop},
          {IDC_AS_ON_PHONE, ControlKind::CheckBox, "As on the &phone", 139, 98, 96, 10, true,
           kTabStop},
      }};
  return dialog;
}

const DialogTemplate& aboutTemplate() {
  static const DialogTemplate dialog{
      .id = IDD_ABOUTBOX,
      .caption = "About Quendrel",
      .cx = 235,
      .cy = 55,
      .style = ui::kSystemMenu | ui::kModalFrame,
      .controls = {
          {IDC_STATIC, ControlKind::Icon, std::to_string(IDR_MAINFRAME), 11, 17, 20, 20, true, 0},
          {IDC_STATIC, ControlKind::StaticText, "Quendrel Version 1.0", 40, 10, 119, 8, true, 0},
          {ui::IDOK, ControlKind::DefaultPushButton, "OK", 178, 7, 50, 14, true, kTabStop},
      }};
  return dialog;
}

}  // namespace

// The icon: a phone in sixteen-colour tones whose screen shows a caller's portrait. Drawn on a
// 32-unit grid and scaled, so that both sizes show the same picture.
QPixmap drawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing, size >= 32);
  painter.scale(size / 32.0, size / 32.0);
  const QColor black(0, 0, 0);
  const QColor darkGray(128, 128, 128);
  const QColor lightGray(192, 192, 192);
  const QColor navy(0, 0, 128);
  const QColor yellow(255, 255, 0);
  const QColor teal(0, 128, 128);

  // Body and antenna.
  painter.setPen(QPen(black, 1));
  painter.setBrush(darkGray);
  painter.drawRect(QRectF(22, 0.5, 2, 4));
  painter.drawRoundedRect(QRectF(6.5, 3.5, 19, 28), 3, 3);
  // Screen with the portrait.
  painter.setBrush(navy);
  painter.drawRect(QRectF(9.5, 6.5, 13, 13));
  painter.setPen(Qt::NoPen);
  painter.setBrush(teal);
  QPainterPath shoulders;
  shoulders.moveTo(10, 19);
  shoulders.cubicTo(10, 14.5, 22, 14.5, 22, 19);
  shoulders.closeSubpath();
  painter.drawPath(shoulders);
  painter.setBrush(yellow);
  painter.drawEllipse(QRectF(13, 8, 6, 6.5));
  // Keys.
  painter.setBrush(lightGray);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      painter.drawRect(QRectF(10 + column * 4.5, 22 + row * 3, 3, 2));
    }
  }
  return pixmap;
}

const ui::DialogTemplate& loadDialogTemplate(int id) {
  static const DialogTemplate none{};
  switch (id) {
    case IDD_QUENDREL_DIALOG:
      return mainWindowTemplate();
    case IDD_ABOUTBOX:
      return aboutTemplate();
    default:
      return none;
  }
}

std::string loadString(int id) {
  return id == IDS_ABOUTBOX ? "&About Quendrel..." : "";
}

QIcon loadIconResource(int id) {
  if (id != IDR_MAINFRAME) {
    return {};
  }
  QIcon icon;
  icon.addPixmap(drawIcon(32));
  icon.addPixmap(drawIcon(16));
  return icon;
}

void installResources() {
  ui::setIconLoader(&loadIconResource);
}
