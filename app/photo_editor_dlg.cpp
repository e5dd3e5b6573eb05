#include "app/photo_editor_dlg.h"

#include <string>

#include "app/about_dlg.h"
#include "app/resources.h"
#include "editing/photo_geometry.h"
#include "ui/device_context.h"

CPhotoEditorDlg::CPhotoEditorDlg(ui::Dialog* parent)
    : ui::Dialog(loadDialogTemplate(IDD_QUENDREL_DIALOG), parent) {
  installResources();
  // The preview frame is where the 160 × 160 crop is drawn 1:1; dialog units are raised until
  // it fits whatever the font.
  requireMinimumSize(IDC_PREVIEW, kCropSide, kCropSide);
  windowIcon = loadIconResource(IDR_MAINFRAME);
}

CPhotoEditorDlg::~CPhotoEditorDlg() = default;

std::span<const ui::MessageEntry> CPhotoEditorDlg::GetMessageMap() const {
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
  };
  return map;
}

void CPhotoEditorDlg::DoDataExchange(ui::DataExchange& exchange) {
  ui::Dialog::DoDataExchange(exchange);
  ui::exchangeScrollPos(exchange, IDC_PAN_VERTICAL, vScrollPos);
  ui::exchangeScrollPos(exchange, IDC_PAN_HORIZONTAL, hScrollPos);
  ui::exchangeSliderPos(exchange, IDC_ZOOM, zoomPos);
}

bool CPhotoEditorDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();

  if (ui::SystemMenu* menu = GetSystemMenu()) {
    const std::string about = loadString(IDS_ABOUTBOX);
    if (!about.empty()) {
      menu->AppendSeparator();
      menu->AppendItem(IDM_ABOUTBOX, about);
    }
  }
  SetIcon(windowIcon, true);
  SetIcon(windowIcon, false);

  resetZoomAndPan();
  currentImage = nullptr;
  workingImage.reset();
  previewImage.reset();
  resetPhotoListView();
  DragAcceptFiles(true);
  return true;
}

void CPhotoEditorDlg::resetZoomAndPan() {
  auto* zoom = item<ui::Trackbar>(IDC_ZOOM);
  zoom->SetRange(0, kMaxPanPosition, false);
  zoomPos = 0;
  zoom->SetPos(0);

  // Maximum 103 with a page of 4 lets the positions run from 0 to 100.
  const ui::ScrollInfo info{.nMin = 0, .nMax = 103, .nPage = 4, .nPos = 0};
  hScrollPos = 0;
  vScrollPos = 0;
  item<ui::ScrollBar>(IDC_PAN_HORIZONTAL)->SetScrollInfo(info, true);
  item<ui::ScrollBar>(IDC_PAN_VERTICAL)->SetScrollInfo(info, true);

  cropX = 0;
  cropY = 0;
}

void CPhotoEditorDlg::resetPhotoListView() {
  auto* list = item<ui::ListView>(IDC_PHOTO_LIST);
  const QRect outer = list->GetWindowRect();
  list->DeleteColumn(0);
  list->InsertColumn(0, "Filename", ui::LVCFMT_LEFT, outer.width() - 5);
  list->DeleteAllItems();
}

void CPhotoEditorDlg::repaintWindow() {
  Invalidate(true);
  UpdateWindow();
}

void CPhotoEditorDlg::OnSysCommand(unsigned id, long parameter) {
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
  ui::DeviceContext dc(*GetDlgItem(IDC_PREVIEW));
  if (previewImage == nullptr) {
    dc.SelectStockBlackBrush();
    dc.Rectangle(0, 0, kCropSide, kCropSide);
  } else {
    dc.IntersectClipRect(0, 0, kCropSide, kCropSide);
    ui::drawBitmap(dc, 0, 0, *previewImage);
  }
}

QIcon CPhotoEditorDlg::OnQueryDragIcon() {
  return windowIcon;
}

bool CPhotoEditorDlg::haveAllPictures() const {
  return currentImage != nullptr && workingImage != nullptr && previewImage != nullptr;
}

namespace {

// Below this many pixels converting again costs less than keeping a second copy.
constexpr std::uint64_t kConvertOnceFromPixels = 1000000;

// FNV-1a over the size, the depth, the palette and 64 whole rows spread over the picture.
std::uint64_t fingerprintOf(const ToolkitBitmap& picture) {
  std::uint64_t hash = 14695981039346656037ULL;
  auto mix = [&hash](const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      hash = (hash ^ bytes[i]) * 1099511628211ULL;
    }
  };
  const int header[3] = {picture.width(), picture.height(), picture.bitsPerPixel()};
  mix(reinterpret_cast<const std::uint8_t*>(header), sizeof header);
  if (!picture.palette().empty()) {
    mix(reinterpret_cast<const std::uint8_t*>(picture.palette().data()),
        picture.palette().size() * sizeof(PaletteEntry));
  }
  constexpr int kRows = 64;
  for (int i = 0; i < kRows && picture.height() > 0; ++i) {
    const int y =
        static_cast<int>(static_cast<std::int64_t>(picture.height() - 1) * i / (kRows - 1));
    mix(picture.row(y), picture.rowBytes());
  }
  return hash;
}

}  // namespace

void CPhotoEditorDlg::copyCurrentAt32(ToolkitBitmap& into) {
  const ToolkitBitmap& current = *currentImage;
  if (current.bitsPerPixel() == 32) {
    into = current;  // the same as a same-depth copyBitmap, without clearing the buffer first
    return;
  }
  if (static_cast<std::uint64_t>(current.width()) * static_cast<std::uint64_t>(current.height()) <
      kConvertOnceFromPixels) {
    currentAt32_ = CurrentAt32{};
    copyBitmap(into, current, 32);
    return;
  }
  CurrentAt32& cached = currentAt32_;
  const bool same = cached.source == &current && cached.pixels == current.pixels().data() &&
                    cached.width == current.width() && cached.height == current.height() &&
                    cached.bitsPerPixel == current.bitsPerPixel() &&
                    cached.fingerprint == fingerprintOf(current);
  if (!same) {
    cached = CurrentAt32{};
    copyBitmap(cached.copy, current, 32);
    cached.source = &current;
    cached.pixels = current.pixels().data();
    cached.width = current.width();
    cached.height = current.height();
    cached.bitsPerPixel = current.bitsPerPixel();
    cached.fingerprint = fingerprintOf(current);
  }
  into = cached.copy;
}

void CPhotoEditorDlg::rescaleWorkingImage() {
  if (currentImage == nullptr) {
    currentAt32_ = CurrentAt32{};
    return;
  }
  if (workingImage == nullptr) {
    workingImage = std::make_unique<ToolkitBitmap>();
  }
  // The same pixels as scaleForZoom, which the command-line tool uses; the copy is made here
  // so that a large photo need not be converted to 32 bits on every zoom.
  const BitmapSize size = workingSizeForZoom(bitmapSize(*currentImage), zoomPos);
  copyCurrentAt32(*workingImage);
  resizeBitmap(*workingImage, size.width, size.height);
  cropXFromScroll(hScrollPos);
  cropYFromScroll(vScrollPos);
}

void CPhotoEditorDlg::cropXFromScroll(int position) {
  if (!haveAllPictures()) {
    return;
  }
  cropX = cropOriginForPan(workingImage->width(), position);
}

void CPhotoEditorDlg::cropYFromScroll(int position) {
  if (!haveAllPictures()) {
    return;
  }
  cropY = cropOriginForPan(workingImage->height(), position);
}

void CPhotoEditorDlg::updatePreviewCrop() {
  if (currentImage == nullptr) {
    return;
  }
  if (previewImage == nullptr) {
    previewImage = std::make_unique<ToolkitBitmap>();
  }
  const BitmapSize size = bitmapSize(*workingImage);
  copyBitmap(*previewImage, *workingImage, 0);
  // The preview's top always follows the vertical position, while its left edge is the stored
  // origin: horizontal steps move it by whole pixels, vertical ones by whole percents.
  const int top = cropOriginForPan(size.height, vScrollPos);
  cropX = clampCropOrigin(cropX, size.width);
  const CropRect rect = previewCropRect(size, cropX, top);
  cropBitmap(*previewImage, rect.left, rect.top, rect.right, rect.bottom);
}

int CPhotoEditorDlg::stepCropLeft(int step) {
  if (!haveAllPictures()) {
    return 0;
  }
  const PanStep moved = stepBack(cropX, workingImage->width(), step);
  cropX = moved.origin;
  return moved.position;
}

int CPhotoEditorDlg::stepCropRight(int step) {
  if (!haveAllPictures()) {
    return 0;
  }
  const PanStep moved = stepForward(cropX, workingImage->width(), step);
  if (moved.position < 0) {
    return -1;
  }
  cropX = moved.origin;
  return moved.position;
}

int CPhotoEditorDlg::stepCropUp(int step) {
  if (!haveAllPictures()) {
    return 0;
  }
  const PanStep moved = stepBack(cropY, workingImage->height(), step);
  cropY = moved.origin;
  return moved.position;
}

int CPhotoEditorDlg::stepCropDown(int step) {
  if (!haveAllPictures()) {
    return 0;
  }
  const PanStep moved = stepForward(cropY, workingImage->height(), step);
  if (moved.position < 0) {
    return -1;
  }
  cropY = moved.origin;
  return moved.position;
}

namespace {

// The new position of a pan bar for a scroll code. The steps and the origin for a thumb
// position are the window's own, passed in for the bar's direction.
template <class StepBack, class StepForward, class FromScroll>
int panPosition(unsigned code, unsigned position, const ui::ScrollBar& bar, StepBack stepBackBy,
                StepForward stepForwardBy, FromScroll originFromScroll) {
  int minimum = 0;
  int maximum = 0;
  bar.GetScrollRange(&minimum, &maximum);
  const int limit = bar.GetScrollLimit();
  int p = bar.GetScrollPos();
  switch (code) {
    case ui::SB_LINELEFT:
      p = stepBackBy(kLineStep);
      break;
    case ui::SB_LINERIGHT:
      p = stepForwardBy(kLineStep);
      if (p == -1 || p > limit) {
        p = limit;
      }
      break;
    case ui::SB_PAGELEFT:
      p = stepBackBy(kPageStep);
      break;
    case ui::SB_PAGERIGHT:
      p = stepForwardBy(kPageStep);
      if (p == -1 || p > limit) {
        p = limit;
      }
      break;
    case ui::SB_THUMBPOSITION:
    case ui::SB_THUMBTRACK:
      p = static_cast<int>(position);
      originFromScroll(p);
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
  return p;
}

}  // namespace

void CPhotoEditorDlg::OnHScroll(unsigned code, unsigned position, ui::Control* bar) {
  // The zoom slider reports its moves here too. A drag with the mouse zooms when it lets go; a
  // move by the keyboard or the wheel has no release, and zooms when it ends.
  auto* zoom = item<ui::Trackbar>(IDC_ZOOM);
  if (bar != nullptr && bar == zoom && code == ui::TB_ENDTRACK && !zoom->HasCapture() &&
      zoom->GetPos() != zoomPos) {
    applyZoomFromSlider();
  }
  auto* pan = item<ui::ScrollBar>(IDC_PAN_HORIZONTAL);
  if (bar != nullptr && bar == pan) {
    const int p = panPosition(
        code, position, *pan, [this](int step) { return stepCropLeft(step); },
        [this](int step) { return stepCropRight(step); }, [this](int at) { cropXFromScroll(at); });
    pan->SetScrollPos(p, true);
    hScrollPos = p;
    SetDlgItemText(IDC_PAN_HORIZONTAL_VALUE, "Zoom: " + std::to_string(p));
    updatePreviewCrop();
    repaintWindow();
  }
  ui::Dialog::OnHScroll(code, position, bar);
}

void CPhotoEditorDlg::OnVScroll(unsigned code, unsigned position, ui::Control* bar) {
  auto* pan = item<ui::ScrollBar>(IDC_PAN_VERTICAL);
  if (bar != nullptr && bar == pan) {
    const int p = panPosition(
        code, position, *pan, [this](int step) { return stepCropUp(step); },
        [this](int step) { return stepCropDown(step); }, [this](int at) { cropYFromScroll(at); });
    pan->SetScrollPos(p, true);
    vScrollPos = p;
    SetDlgItemText(IDC_PAN_VERTICAL_VALUE, "Zoom: " + std::to_string(p));
    updatePreviewCrop();
    repaintWindow();
  }
  ui::Dialog::OnVScroll(code, position, bar);
}

void CPhotoEditorDlg::OnZoomReleased(const ui::Notify& /*notify*/, long* result) {
  applyZoomFromSlider();
  *result = 0;
}

void CPhotoEditorDlg::applyZoomFromSlider() {
  const int previous = zoomPos;
  zoomPos = item<ui::Trackbar>(IDC_ZOOM)->GetPos();
  SetDlgItemText(IDC_ZOOM_VALUE, "zoom " + std::to_string(zoomPos));
  try {
    rescaleWorkingImage();
    updatePreviewCrop();
  } catch (const PLTextException& failure) {
    // A zoom too large for memory: the slider goes back to the zoom the preview still shows.
    zoomPos = previous;
    item<ui::Trackbar>(IDC_ZOOM)->SetPos(previous);
    SetDlgItemText(IDC_ZOOM_VALUE, "zoom " + std::to_string(previous));
    rescaleWorkingImage();
    updatePreviewCrop();
    reportToolkitFailure(failure);
  }
  repaintWindow();
}
