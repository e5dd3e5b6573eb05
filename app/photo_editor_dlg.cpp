// The main window's frame: its controls, painting, and the zoom slider and pan bars.
#include "app/photo_editor_dlg.h"

#include <string>

#include "app/about_dlg.h"
#include "app/frame_face.h"
#include "app/resources.h"
#include "editing/photo_geometry.h"
#include "photodb/palm_palette.h"
#include "ui/device_context.h"

// The frame is built from the main window's template, and the face search exists from the start,
// so the handlers can use faces_ without a null check until the destructor resets it.
CPhotoEditorDlg::CPhotoEditorDlg(ui::Dialog* parent)
    : ui::Dialog(loadDialogTemplate(IDD_QUENDREL_DIALOG), parent),
      faces_(std::make_unique<FaceSearch>()) {
  // Gives the toolkit loadIconResource as its icon loader, before any dialog that names an icon by
  // its id is shown.
  installResources();
  // The preview frame is where the 160 × 160 crop is drawn 1:1; dialog units are raised until
  // it fits whatever the font.
  requireMinimumSize(IDC_PREVIEW, kPhotoSide, kPhotoSide);
  windowIcon = loadIconResource(IDR_MAINFRAME);
}

// Defined here, not in the header, because unique_ptr can delete a FaceSearch only where that type
// is complete; the header just declares it.
CPhotoEditorDlg::~CPhotoEditorDlg() {
  // Searches still running post their answers to this window: they end before it goes.
  faces_.reset();
}

std::span<const ui::MessageEntry> CPhotoEditorDlg::GetMessageMap() const {
  // Static, because the returned span only points at the entries and must stay valid after the
  // call.
  static const ui::MessageEntry map[] = {
      ui::onSysCommand(&CPhotoEditorDlg::OnSysCommand),
      ui::onPaint(&CPhotoEditorDlg::OnPaint),
      ui::onQueryDragIcon(&CPhotoEditorDlg::OnQueryDragIcon),
      ui::onNotify(ui::NM_RELEASEDCAPTURE, IDC_ZOOM, &CPhotoEditorDlg::OnZoomReleased),
      ui::onHScroll(&CPhotoEditorDlg::OnHScroll),
      ui::onVScroll(&CPhotoEditorDlg::OnVScroll),
      ui::onCommand(IDC_OPEN_IMAGEDB, &CPhotoEditorDlg::OnOpenImageDb),
      ui::onCommand(IDC_ADD_IMAGE, &CPhotoEditorDlg::OnAddImage),
      ui::onCommand(IDC_FINALIZE_IMAGE, &CPhotoEditorDlg::OnFinalizeImage),
      ui::onCommand(IDC_REPLACE_IMAGE, &CPhotoEditorDlg::OnReplaceImage),
      ui::onNotify(ui::LVN_ITEMCHANGED, IDC_PHOTO_LIST, &CPhotoEditorDlg::OnListItemChanged),
      ui::onCommand(IDC_REMOVE_IMAGE, &CPhotoEditorDlg::OnRemoveImage),
      ui::onNotify(ui::LVN_KEYDOWN, IDC_PHOTO_LIST, &CPhotoEditorDlg::OnListKeyDown),
      ui::onCommand(IDC_AS_ON_PHONE, &CPhotoEditorDlg::OnAsOnPhone),
      ui::onKeyDown(IDC_PREVIEW, &CPhotoEditorDlg::OnPreviewKeyDown),
      ui::onCommand(IDC_SKIP_NEXT, &CPhotoEditorDlg::OnSkipNext),
      ui::onCommand(IDC_SKIP_REST, &CPhotoEditorDlg::OnSkipRest),
      ui::onCommand(IDC_FRAME_FACE, &CPhotoEditorDlg::OnFrameFace),
  };
  return map;
}

// Works in both directions: the locals start with the editor's values, which the exchange puts
// into the controls, or replaces with the controls' values when saveAndValidate is set.
void CPhotoEditorDlg::DoDataExchange(ui::DataExchange& exchange) {
  ui::Dialog::DoDataExchange(exchange);
  int vertical = editor().pan(PanAxis::Vertical);
  int horizontal = editor().pan(PanAxis::Horizontal);
  int zoom = editor().zoom();
  ui::exchangeScrollPos(exchange, IDC_PAN_VERTICAL, vertical);
  ui::exchangeScrollPos(exchange, IDC_PAN_HORIZONTAL, horizontal);
  ui::exchangeSliderPos(exchange, IDC_ZOOM, zoom);
  if (exchange.saveAndValidate) {
    session_.setPanPosition(PanAxis::Vertical, vertical);
    session_.setPanPosition(PanAxis::Horizontal, horizontal);
    // setZoom rescales the picture and can fail for want of memory, so an unchanged slider does
    // not call it.
    if (zoom != editor().zoom()) {
      session_.setZoom(zoom);
    }
  }
}

bool CPhotoEditorDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();

  if (ui::SystemMenu* menu = GetSystemMenu()) {
    const std::string about = loadString(IDS_ABOUTBOX);
    // loadString answers an unknown id with an empty string; the menu then gets neither a
    // separator nor a blank item.
    if (!about.empty()) {
      menu->AppendSeparator();
      menu->AppendItem(IDM_ABOUTBOX, about);
    }
  }
  SetIcon(windowIcon, true);
  SetIcon(windowIcon, false);

  // The window starts with no photo being edited and an empty list. The list is emptied before
  // enableRemoveImage, which depends on what is selected in it.
  resetZoomAndPan();
  session_.stopEditing();
  forgetFaces();
  resetPhotoListView();
  enableRemoveImage();
  showWaitingFiles();
  DragAcceptFiles(true);
  return true;
}

void CPhotoEditorDlg::resetZoomAndPan() {
  auto* zoom = item<ui::Trackbar>(IDC_ZOOM);
  zoom->SetRange(0, kMaxZoomPosition, false);
  zoom->SetPos(0);

  // Maximum 103 with a page of 4 lets the positions run from 0 to 100.
  const ui::ScrollInfo info{.nMin = 0, .nMax = 103, .nPage = 4, .nPos = 0};
  // Both bars get the same range, so the last position on either is 103 - 4 + 1 = 100, which
  // panByScrollCode uses as its limit.
  item<ui::ScrollBar>(IDC_PAN_HORIZONTAL)->SetScrollInfo(info, true);
  item<ui::ScrollBar>(IDC_PAN_VERTICAL)->SetScrollInfo(info, true);
  // The session keeps its own positions; without this it would still hold the old ones while the
  // controls show 0.
  session_.resetPositions();
}

void CPhotoEditorDlg::resetPhotoListView() {
  auto* list = item<ui::ListView>(IDC_PHOTO_LIST);
  const ui::Rect outer = list->GetWindowRect();
  // Removing column 0 moves the others down, so the loop ends with none left. A repeated call
  // therefore does not add the two columns twice.
  while (list->GetColumnCount() > 0) {
    list->DeleteColumn(0);
  }
  // The 5 pixels are taken off because the outer rectangle includes the list's border: a list 400
  // wide gives the names 400 - 5 - 60 = 335.
  list->InsertColumn(0, "Filename", ui::LVCFMT_LEFT, outer.width() - 5 - kNumberColumnWidth);
  list->InsertColumn(1, "Number", ui::LVCFMT_LEFT, kNumberColumnWidth);
  list->SetImageSize(kListImageSide);
  list->DeleteAllItems();
  // The file names take what the number leaves, with or without a scroll bar.
  list->SetFillColumn(0);
}

void CPhotoEditorDlg::showListRow(int position, const PhotoEntry& entry,
                                  const ToolkitBitmap& picture) {
  showRowNumber(position, entry);
  item<ui::ListView>(IDC_PHOTO_LIST)->SetItemImage(position, picture);
  // The row's own picture now, which a thumbnail still pending must not cover.
  if (const auto index = static_cast<std::size_t>(position); index < pendingRowPictures_.size()) {
    // Only the slot is emptied. The vector keeps its length, since its index is the row number; a
    // row past its end has nothing pending.
    pendingRowPictures_[index].reset();
  }
}

// The number is the photo's own id, not its row: after a removal the remaining photos keep theirs,
// so the two can differ.
void CPhotoEditorDlg::showRowNumber(int position, const PhotoEntry& entry) {
  item<ui::ListView>(IDC_PHOTO_LIST)->SetItemText(position, 1, std::to_string(entry.photoId));
}

void CPhotoEditorDlg::repaintWindow() {
  Invalidate(true);
  // Paints now instead of when the event loop next gets to it, so the preview keeps up while a
  // thumb is dragged.
  UpdateWindow();
}

void CPhotoEditorDlg::OnSysCommand(unsigned id, long parameter) {
  // The window system may use the low four bits of a system command, so they are masked off:
  // 0x0013 compares as 0x0010. IDM_ABOUTBOX must itself have those bits clear, or it would never
  // match.
  if ((id & 0xFFF0U) == IDM_ABOUTBOX) {
    CAboutDlg about(this);
    about.DoModal();
  } else {
    ui::Dialog::OnSysCommand(id, parameter);
  }
}

void CPhotoEditorDlg::OnPaint() {
  // A minimized window shows the window icon, which the window system draws by itself.
  if (IsIconic()) {
    return;
  }
  ui::Dialog::OnPaint();
  // Drawn after the base class has painted, in the preview control's own coordinates, so 0, 0 is
  // the corner of the frame and not of the window.
  ui::DeviceContext dc(*GetDlgItem(IDC_PREVIEW));
  const PhotoEditor& editor = session_.editor();
  if (!editor.editing()) {
    dc.SelectStockBlackBrush();
    dc.Rectangle(0, 0, kPhotoSide, kPhotoSide);
  } else {
    dc.IntersectClipRect(0, 0, kPhotoSide, kPhotoSide);
    if (item<ui::CheckBox>(IDC_AS_ON_PHONE)->GetCheck() == ui::BST_CHECKED) {
      // The same quantization a save applies, so the preview is the saved picture.
      ToolkitBitmap onPhone;
      // Quantizes into a local picture and leaves the editor's preview in full colour, so clearing
      // the box needs only a repaint.
      quantizeForPhone(editor.preview(), onPhone);
      ui::drawBitmap(dc, 0, 0, onPhone);
    } else {
      ui::drawBitmap(dc, 0, 0, editor.preview());
    }
  }
}

ui::Icon CPhotoEditorDlg::OnQueryDragIcon() {
  return windowIcon;
}

// Turns a scroll code into a new position p, then brings the bar, the session, the text and the
// preview into line with it.
void CPhotoEditorDlg::panByScrollCode(PanAxis axis, unsigned code, unsigned position) {
  const bool horizontal = axis == PanAxis::Horizontal;
  auto* bar = item<ui::ScrollBar>(horizontal ? IDC_PAN_HORIZONTAL : IDC_PAN_VERTICAL);
  int minimum = 0;
  int maximum = 0;
  bar->GetScrollRange(&minimum, &maximum);
  const int limit = bar->GetScrollLimit();
  // Starting from the bar's present position means that a code without a case below leaves the bar
  // where it is.
  int p = bar->GetScrollPos();
  // The vertical codes have the same values as the horizontal ones (SB_LINEUP is SB_LINELEFT), so
  // one switch serves both axes.
  switch (code) {
    case ui::SB_LINELEFT:
      p = session_.stepCrop(axis, -kLineStep);
      break;
    case ui::SB_LINERIGHT:
      p = session_.stepCrop(axis, kLineStep);
      // A step to the right may come back as -1 or past the last position; both mean the end. With
      // a limit of 100, 102 becomes 100.
      if (p == -1 || p > limit) {
        p = limit;
      }
      break;
    case ui::SB_PAGELEFT:
      p = session_.stepCrop(axis, -kPageStep);
      break;
    case ui::SB_PAGERIGHT:
      p = session_.stepCrop(axis, kPageStep);
      if (p == -1 || p > limit) {
        p = limit;
      }
      break;
    case ui::SB_THUMBPOSITION:
    case ui::SB_THUMBTRACK:
      p = static_cast<int>(position);
      session_.panTo(axis, p);
      break;
    case ui::SB_LEFT:
      p = minimum;
      break;
    case ui::SB_RIGHT:
      p = limit;
      break;
    default:
      break;
  }
  bar->SetScrollPos(p, true);
  session_.setPanPosition(axis, p);
  showPanValue(horizontal, p);
  showFaceNote("");
  // Must come before the repaint, because OnPaint draws the preview picture as it finds it.
  session_.updatePreview();
  repaintWindow();
}

void CPhotoEditorDlg::OnHScroll(unsigned code, unsigned position, ui::Control* bar) {
  // The zoom slider reports its moves here too. A drag with the mouse zooms when it lets go; a
  // move by the keyboard or the wheel has no release, and zooms when it ends.
  auto* zoom = item<ui::Trackbar>(IDC_ZOOM);
  // Comparing with the editor's zoom avoids a rescale when the move ended where it began, as at
  // the end of the range.
  if (bar != nullptr && bar == zoom && code == ui::TB_ENDTRACK && !zoom->HasCapture() &&
      zoom->GetPos() != editor().zoom()) {
    applyZoomFromSlider();
  }
  if (bar != nullptr && bar == zoom && code == ui::TB_THUMBTRACK && editor().editing()) {
    // While the slider is dragged, an approximate preview follows it; the release zooms exactly.
    try {
      session_.previewZoomApproximately(static_cast<int>(position));
      showZoomValue(position);
      repaintWindow();
    } catch (const SessionError&) {
      // No approximate preview: the release reports what fails.
    }
  }
  // The null test matters: a null bar would otherwise equal the result of a failed lookup.
  if (bar != nullptr && bar == GetDlgItem(IDC_PAN_HORIZONTAL)) {
    panByScrollCode(PanAxis::Horizontal, code, position);
  }
  ui::Dialog::OnHScroll(code, position, bar);
}

void CPhotoEditorDlg::OnVScroll(unsigned code, unsigned position, ui::Control* bar) {
  if (bar != nullptr && bar == GetDlgItem(IDC_PAN_VERTICAL)) {
    panByScrollCode(PanAxis::Vertical, code, position);
  }
  ui::Dialog::OnVScroll(code, position, bar);
}

// Keys go through the same scroll handlers as the mouse, so both keep bar, session and preview in
// step. True means the key was used; false leaves it to others.
bool CPhotoEditorDlg::OnPreviewKeyDown(unsigned key, unsigned modifiers) {
  const bool control = (modifiers & ui::MK_CONTROL) != 0;
  ui::Control* across = GetDlgItem(IDC_PAN_HORIZONTAL);
  ui::Control* down = GetDlgItem(IDC_PAN_VERTICAL);
  switch (key) {
    case ui::VK_LEFT:
      OnHScroll(ui::SB_LINELEFT, 0, across);
      return true;
    case ui::VK_RIGHT:
      OnHScroll(ui::SB_LINERIGHT, 0, across);
      return true;
    case ui::VK_UP:
      OnVScroll(ui::SB_LINEUP, 0, down);
      return true;
    case ui::VK_DOWN:
      OnVScroll(ui::SB_LINEDOWN, 0, down);
      return true;
    case ui::VK_PRIOR:
      control ? OnHScroll(ui::SB_PAGELEFT, 0, across) : OnVScroll(ui::SB_PAGEUP, 0, down);
      return true;
    case ui::VK_NEXT:
      control ? OnHScroll(ui::SB_PAGERIGHT, 0, across) : OnVScroll(ui::SB_PAGEDOWN, 0, down);
      return true;
    case ui::VK_HOME:
    case ui::VK_END: {
      // As if the thumb were dragged to the end, so that the crop follows the bar.
      ui::ScrollBar* bar = item<ui::ScrollBar>(control ? IDC_PAN_VERTICAL : IDC_PAN_HORIZONTAL);
      // Home gives 0 and End the last reachable position, 100 with the ranges set in
      // resetZoomAndPan.
      const auto end = static_cast<unsigned>(key == ui::VK_HOME ? 0 : bar->GetScrollLimit());
      control ? OnVScroll(ui::SB_THUMBPOSITION, end, bar)
              : OnHScroll(ui::SB_THUMBPOSITION, end, bar);
      return true;
    }
    case ui::VK_ADD:
    case ui::VK_SUBTRACT: {
      auto* slider = item<ui::Trackbar>(IDC_ZOOM);
      const int step = slider->GetLineSize();
      slider->SetPos(slider->GetPos() + (key == ui::VK_ADD ? step : -step));
      // The position is read back from the slider, not computed, so a press that could not move it
      // rescales nothing.
      if (slider->GetPos() != editor().zoom()) {
        applyZoomFromSlider();
      }
      return true;
    }
    default:
      return false;
  }
}

void CPhotoEditorDlg::OnZoomReleased(const ui::Notify& /*notify*/, long* result) {
  // Not compared with the editor's zoom first: a drag that returns to its starting point has still
  // left an approximate preview, which the exact one must replace.
  applyZoomFromSlider();
  *result = 0;
}

void CPhotoEditorDlg::showZoomValue(int zoom) {
  SetDlgItemText(IDC_ZOOM_VALUE, "zoom " + std::to_string(zoom));
}

void CPhotoEditorDlg::showPanValue(bool horizontal, int position) {
  SetDlgItemText(horizontal ? IDC_PAN_HORIZONTAL_VALUE : IDC_PAN_VERTICAL_VALUE,
                 "Zoom: " + std::to_string(position));
}

// When setZoom throws, its label is not yet written. If 40 was shown and 80 fails, slider and text
// both return to 40 before the message. Clearing the face note and repainting follow either way.
void CPhotoEditorDlg::applyZoomFromSlider() {
  auto* slider = item<ui::Trackbar>(IDC_ZOOM);
  const int zoom = slider->GetPos();
  try {
    session_.setZoom(zoom);
    showZoomValue(zoom);
  } catch (const SessionError& failure) {
    // A zoom too large for memory: the slider goes back to the zoom the preview still shows.
    slider->SetPos(editor().zoom());
    showZoomValue(editor().zoom());
    reportToolkitFailure(failure);
  }
  showFaceNote("");
  repaintWindow();
}
