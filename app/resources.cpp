// The program's resources: the dialog templates, strings and icon, by id.
#include "app/resources.h"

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
          // Above the zoom, in the column's free top, and before Finalize in the tab order: a
          // photo is framed, then finalized. F is Finalize's letter.
          {IDC_FRAME_FACE, ControlKind::PushButton, "Frame Fa&ce", 142, 14, 78, 14, true, kTabStop},
          {IDC_FINALIZE_IMAGE, ControlKind::PushButton, "&Finalize Current Image", 142, 73, 78, 14,
           true, kTabStop},
          {IDC_ZOOM_LABEL, ControlKind::StaticText, "Zoom", 174, 50, 40, 12, true, 0},
          // Added since the window's first layout, in free space: the gap of the button column
          // and the space under Finalize.
          {IDC_REMOVE_IMAGE, ControlKind::PushButton, "Re&move Image", 255, 63, 56, 14, true,
           kTabStop},
          {IDC_AS_ON_PHONE, ControlKind::CheckBox, "As on the &phone", 139, 98, 96, 10, true,
           kTabStop},
          // Files given several at once wait here for their turn, one added at each Finalize.
          {IDC_WAITING_FILES, ControlKind::StaticText, "", 139, 109, 96, 9, true, 0},
          {IDC_SKIP_NEXT, ControlKind::PushButton, "S&kip Next", 255, 91, 56, 14, true, kTabStop},
          {IDC_SKIP_REST, ControlKind::PushButton, "Skip Res&t", 255, 105, 56, 14, true, kTabStop},
          // What Frame Face has to say (no face found), under it, instead of a message box.
          {IDC_FACE_NOTE, ControlKind::StaticText, "", 139, 29, 96, 9, true, 0},
      }};
  return dialog;
}

// The icon control's text is the icon's id in decimal digits, "128", for the icon loader to look
// up. QUENDREL_VERSION has to be a string literal, because it is joined to the text before it at
// compile time. The icon and the text share IDC_STATIC, so that id cannot tell them apart.
const DialogTemplate& aboutTemplate() {
  static const DialogTemplate dialog{
      .id = IDD_ABOUTBOX,
      .caption = "About Quendrel",
      .cx = 235,
      .cy = 55,
      .style = ui::kSystemMenu | ui::kModalFrame,
      .controls = {
          {IDC_STATIC, ControlKind::Icon, std::to_string(IDR_MAINFRAME), 11, 17, 20, 20, true, 0},
          {IDC_STATIC, ControlKind::StaticText, "Quendrel Version " QUENDREL_VERSION, 40, 10, 119,
           8, true, 0},
          {ui::IDOK, ControlKind::DefaultPushButton, "OK", 178, 7, 50, 14, true, kTabStop},
      }};
  return dialog;
}

}  // namespace

const ui::DialogTemplate& loadDialogTemplate(int id) {
  // Static, because the function returns a reference and an unknown id needs an object that
  // outlives the call.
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
  // The ampersand marks the item's menu letter. The main window takes an empty answer as a sign to
  // add no item.
  return id == IDS_ABOUTBOX ? "&About Quendrel..." : "";
}

ui::Icon loadIconResource(int id) {
  // Checked first, so that an unknown id gets its null icon without causing the drawing below.
  if (id != IDR_MAINFRAME) {
    return {};
  }
  // Drawn once; every window and icon control shares the pictures.
  static const ui::Icon icon(std::vector<ToolkitBitmap>{drawIcon(32), drawIcon(16)}, id);
  return icon;
}

void installResources() {
  // Registers the function itself and not an icon, so a repeated call just sets the same loader
  // again.
  ui::setIconLoader(&loadIconResource);
}
