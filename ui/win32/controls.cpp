// The controls over the Windows common controls: buttons, scroll bars, the trackbar, the
// report-style list view and statics, each the window the dialog manager made from the template.
#include <algorithm>
#include <cstring>

#include "ui/win32/dpi.h"
#include "ui/win32/native.h"

namespace ui {

// The surface device contexts paint on.

NativeControl::NativeControl(Control& control, HWND window) : control_(control), hwnd_(window) {}

// A bitmap cannot be deleted while a device context holds it, so the context first gets back the
// bitmap it was created with, then goes itself, and only then the surface. A control that nobody
// painted on has neither, hence the null checks.
NativeControl::~NativeControl() {
  if (surfaceDc_ != nullptr) {
    SelectObject(surfaceDc_, previous_);
    DeleteDC(surfaceDc_);
  }
  if (surface_ != nullptr) {
    DeleteObject(surface_);
  }
  if (images != nullptr) {
    ImageList_Destroy(images);
  }
}

// Returns the context that device contexts draw through. The surface is made on first use and made
// again when the client area has changed size; otherwise the earlier pixels and the painted
// rectangle carry over, so several contexts in turn add to one picture. The control keeps the HDC,
// and callers must not delete it.
HDC NativeControl::beginPainting() {
  RECT client;
  GetClientRect(hwnd_, &client);
  const SIZE size{client.right, client.bottom};
  if (surface_ == nullptr || size.cx != surfaceSize_.cx || size.cy != surfaceSize_.cy) {
    if (surfaceDc_ == nullptr) {
      surfaceDc_ = CreateCompatibleDC(nullptr);
    } else {
      // The old surface must leave the context before it can be deleted below.
      SelectObject(surfaceDc_, previous_);
    }
    if (surface_ != nullptr) {
      DeleteObject(surface_);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    // A control can have an empty client area, and a DIB section of width or height zero cannot be
    // made, so each side is at least one pixel.
    info.bmiHeader.biWidth = std::max(1L, size.cx);
    // A negative height makes the rows run from the top down.
    info.bmiHeader.biHeight = -std::max(1L, size.cy);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    surface_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    previous_ = SelectObject(surfaceDc_, surface_);
    // The client size as measured is kept, not the size raised to one, so that the comparison
    // above finds an empty control unchanged the next time.
    surfaceSize_ = size;
    // The new surface holds nothing yet, so no part of it may be copied to the control.
    SetRectEmpty(&painted_);
  }
  // The context outlives each user of it, so a clip left from earlier painting is removed before
  // the next one starts.
  SelectClipRgn(surfaceDc_, nullptr);
  return surfaceDc_;
}

// Grows the one rectangle that drawPaintSurface copies. It is the bounding box of what was
// painted: 0,0-10,10 followed by 20,20-30,30 gives 0,0-30,30. UnionRect ignores an empty
// rectangle, so the first call after a clear takes rect as it is.
void NativeControl::painted(const RECT& rect) {
  RECT both;
  UnionRect(&both, &painted_, &rect);
  painted_ = both;
}

// The pixels stay on the surface; with an empty rectangle, drawPaintSurface copies nothing.
void NativeControl::clearPaintSurface() {
  SetRectEmpty(&painted_);
}

// Copies the painted part to the same place in target, over what is already there, so it has to
// run after the control has drawn itself. A non-empty rectangle implies that beginPainting has
// made the surface.
void NativeControl::drawPaintSurface(HDC target) {
  if (!IsRectEmpty(&painted_)) {
    BitBlt(target, painted_.left, painted_.top, painted_.right - painted_.left,
           painted_.bottom - painted_.top, surfaceDc_, painted_.left, painted_.top, SRCCOPY);
  }
}

namespace {

// The window a control under construction belongs to. It has to be set in the owner's native side
// before the Control is constructed, because the constructor wraps this window and makes none
// itself.
HWND windowBeingMade(Dialog& owner) {
  return owner.native().creating;
}

std::wstring windowText(HWND window) {
  // One more character than the reported length, for the terminating null that GetWindowTextW
  // writes.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  // The length from GetWindowTextLengthW may be larger than the text, so the string is cut to the
  // count really copied, which leaves out the null.
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

// What every control shares.

Control::Control(Dialog& owner, const ControlTemplate& control)
    : text_(control.caption), owner_(owner), id_(control.id) {
  // Runs before the constructors of the derived controls, which can therefore send messages to the
  // window at once.
  native_ = std::make_unique<NativeControl>(*this, windowBeingMade(owner));
}

Control::~Control() = default;

void Control::EnableWindow(bool enable) {
  HWND window = native_->hwnd();
  if (!enable && GetFocus() == window) {
    // Windows drops the focus of a disabled control and gives it to nobody, which leaves the
    // keyboard dead until a click. Pass it on in Tab order first, as a dialog's own Tab does,
    // and as the Qt backend does (a disabled widget gives its focus to the next in the chain).
    SendMessageW(GetParent(window), WM_NEXTDLGCTL, 0, FALSE);
  }
  ::EnableWindow(window, enable ? TRUE : FALSE);
}
bool Control::IsWindowEnabled() const {
  return ::IsWindowEnabled(native_->hwnd()) != FALSE;
}
void Control::ShowWindow(bool show) {
  ::ShowWindow(native_->hwnd(), show ? SW_SHOW : SW_HIDE);
}
// Reads the control's own style bit. The Windows function of this name also asks the parents, and
// would call each control hidden while its dialog is not yet shown.
bool Control::IsWindowVisible() const {
  return (GetWindowLongW(native_->hwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
}
// Here the text lives in the object alone and starts as the template's caption; the window is not
// told. Buttons, check boxes and static text have versions of their own that use the window's
// text.
void Control::SetWindowText(const std::string& text) {
  text_ = text;
}
std::string Control::GetWindowText() const {
  return text_;
}
Rect Control::GetWindowRect() const {
  RECT rect;
  ::GetWindowRect(native_->hwnd(), &rect);
  // The rectangle comes in screen coordinates. Its two corners are mapped as two points into the
  // parent's client area, and only then scaled to the layer's pixels.
  MapWindowPoints(nullptr, GetParent(native_->hwnd()), reinterpret_cast<POINT*>(&rect), 2);
  return win32::toLayer(rect, win32::scaleOf(*this));
}

// Push buttons and check boxes: their text is the window's.

PushButton::PushButton(Dialog& owner, const ControlTemplate& control) : Control(owner, control) {}
void PushButton::SetWindowText(const std::string& text) {
  SetWindowTextW(native_->hwnd(), wideFromUtf8(text).c_str());
}
std::string PushButton::GetWindowText() const {
  return utf8FromWide(windowText(native_->hwnd()));
}
// The low four bits of a button's style hold its type, which is a number and not a set of flags,
// so they are compared as a whole.
bool PushButton::IsDefault() const {
  return (GetWindowLongW(native_->hwnd(), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
}

CheckBox::CheckBox(Dialog& owner, const ControlTemplate& control) : Control(owner, control) {}
void CheckBox::SetWindowText(const std::string& text) {
  SetWindowTextW(native_->hwnd(), wideFromUtf8(text).c_str());
}
std::string CheckBox::GetWindowText() const {
  return utf8FromWide(windowText(native_->hwnd()));
}
// There are two states only: whatever is not checked, an indeterminate box included, reads as
// unchecked, and SetCheck likewise sets nothing else.
int CheckBox::GetCheck() const {
  return SendMessageW(native_->hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED ? ui::BST_CHECKED
                                                                         : ui::BST_UNCHECKED;
}
void CheckBox::SetCheck(int state) {
  SendMessageW(native_->hwnd(), BM_SETCHECK, state == ui::BST_CHECKED ? BST_CHECKED : BST_UNCHECKED,
               0);
}

// Scroll bars: the platform's own, which keep the same range, page and limit.

ScrollBar::ScrollBar(Dialog& owner, const ControlTemplate& control, bool horizontal)
    : Control(owner, control), horizontal_(horizontal) {
  SetScrollInfo(info_, false);
}

// Sends range and page from info_ to the bar. The position is left out of the mask and goes
// through showPosition. SIF_DISABLENOSCROLL greys the bar when the page covers the whole range,
// where Windows would otherwise hide it.
void ScrollBar::showInfo() {
  SCROLLINFO info{sizeof info,
                  SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL,
                  info_.nMin,
                  info_.nMax,
                  info_.nPage,
                  0,
                  0};
  ::SetScrollInfo(native_->hwnd(), SB_CTL, &info, TRUE);
}

void ScrollBar::showPosition() {
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, info_.nPos, 0};
  ::SetScrollInfo(native_->hwnd(), SB_CTL, &info, TRUE);
}

// Trackbar.

Trackbar::Trackbar(Dialog& owner, const ControlTemplate& control) : Control(owner, control) {
  // A click beside the thumb moves it by ten, as on the Qt backend.
  SendMessageW(native_->hwnd(), TBM_SETPAGESIZE, 0, 10);
  SendMessageW(native_->hwnd(), TBM_SETLINESIZE, 0, 1);
}
// Only the second message may redraw, so the trackbar is not drawn with the new minimum and the
// old maximum.
void Trackbar::SetRange(int minimum, int maximum, bool redraw) {
  SendMessageW(native_->hwnd(), TBM_SETRANGEMIN, FALSE, minimum);
  SendMessageW(native_->hwnd(), TBM_SETRANGEMAX, redraw ? TRUE : FALSE, maximum);
}
int Trackbar::GetRangeMin() const {
  return static_cast<int>(SendMessageW(native_->hwnd(), TBM_GETRANGEMIN, 0, 0));
}
int Trackbar::GetRangeMax() const {
  return static_cast<int>(SendMessageW(native_->hwnd(), TBM_GETRANGEMAX, 0, 0));
}
// The trackbar limits a position outside its range to the nearest end, so GetPos can differ from
// what was passed.
void Trackbar::SetPos(int position) {
  SendMessageW(native_->hwnd(), TBM_SETPOS, TRUE, position);
}
int Trackbar::GetPos() const {
  return static_cast<int>(SendMessageW(native_->hwnd(), TBM_GETPOS, 0, 0));
}
int Trackbar::GetLineSize() const {
  return static_cast<int>(SendMessageW(native_->hwnd(), TBM_GETLINESIZE, 0, 0));
}
int Trackbar::GetPageSize() const {
  return static_cast<int>(SendMessageW(native_->hwnd(), TBM_GETPAGESIZE, 0, 0));
}
// The trackbar captures the mouse while the user holds its thumb, so this tells a drag in progress
// from a resting trackbar.
bool Trackbar::HasCapture() const {
  return GetCapture() == native_->hwnd();
}

// List view.

namespace {

// Runs a change of items without reporting it.
template <class F>
auto quietly(NativeControl& native, F change) {
  // The flag is plainly set and cleared, not counted: a call nested in change would turn reporting
  // on again too early. The change has to return a value, which is passed on.
  native.quiet = true;
  auto result = change();
  native.quiet = false;
  return result;
}

// text as it fits in width pixels of the list's font: whole, or with its middle replaced by an
// ellipsis, keeping a little more of the end, where a path has its file name.
std::wstring fittedText(HWND list, const std::wstring& text, int width) {
  HDC dc = GetDC(list);
  // The text must be measured in the list's own font, not in the one a fresh context has. The
  // previous font goes back before the context is released.
  HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  const auto fits = [dc, width](const std::wstring& candidate) {
    SIZE size{};
    GetTextExtentPoint32W(dc, candidate.c_str(), static_cast<int>(candidate.size()), &size);
    return size.cx <= width;
  };
  std::wstring shown = text;
  // Drops one character at a time until the text fits. Ten characters are tried whole, then as the
  // first 4, the ellipsis and the last 5, then as 4 and 4, and so on. At zero kept characters the
  // loop ends with the ellipsis alone, even if that is still too wide.
  for (std::size_t kept = text.size(); !fits(shown) && kept > 0;) {
    --kept;
    const std::size_t head = kept / 2;
    shown = text.substr(0, head) + L"\u2026" + text.substr(text.size() - (kept - head));
  }
  SelectObject(dc, previous);
  ReleaseDC(list, dc);
  return shown;
}

// Shows an item's text of one column, shortened to the column's width less the room the control
// keeps around it (and the picture, in the first column).
void showItemText(const ListView& view, NativeControl& native, int index, int column) {
  // Needs a row that is in itemTexts, as the index is not checked here. The full text stays there;
  // the control receives only the shortened copy.
  const std::vector<std::wstring>& texts = native.itemTexts[static_cast<std::size_t>(index)];
  // A row holds texts only up to the last column that was set, so a later column counts as empty.
  const std::wstring& whole =
      static_cast<std::size_t>(column) < texts.size() ? texts[column] : std::wstring();
  constexpr int kTextMargins = 12;
  // Worked out in the layer's pixels, then scaled. A first column 200 wide with pictures of 32
  // leaves 200 - 12 - 36 = 152 for text; any other column of that width leaves 188.
  const int layerRoom = view.GetColumnWidth(column) - kTextMargins -
                        (column == 0 && native.images != nullptr ? view.GetImageSize() + 4 : 0);
  const int room = win32::scaleOf(view).toDevice(layerRoom);
  // A column narrower than its margins gives a negative room, which is taken as zero.
  std::wstring shown = fittedText(native.hwnd(), whole, std::max(room, 0));
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = shown.data();
  SendMessageW(native.hwnd(), LVM_SETITEMTEXTW, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(&item));
}

}  // namespace

ListView::ListView(Dialog& owner, const ControlTemplate& control)
    : Control(owner, control), multipleSelection_((control.style & kMultipleSelection) != 0) {
  // Extended list view styles are not window styles, so the template cannot carry them and they
  // are set once the window exists.
  ListView_SetExtendedListViewStyle(native_->hwnd(), LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
}

int ListView::InsertColumn(int column, const std::string& heading, int format, int width) {
  if (column < 0) {
    return -1;
  }
  std::wstring text = wideFromUtf8(heading);
  LVCOLUMNW info{};
  info.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
  info.fmt = format == LVCFMT_LEFT ? LVCFMT_LEFT : LVCFMT_RIGHT;
  info.cx = win32::scaleOf(*this).toDevice(width);
  info.pszText = text.data();
  // A position past the end means the end, so the texts below and the control agree on where the
  // column goes.
  column = std::min(column, GetColumnCount());
  // Keeps each row's texts under their own columns: a, b, c with a column inserted at 1 becomes a,
  // empty, b, c. Rows too short to reach the column need no change.
  for (std::vector<std::wstring>& texts : native_->itemTexts) {
    if (static_cast<std::size_t>(column) < texts.size()) {
      texts.insert(texts.begin() + column, std::wstring());
    }
  }
  return static_cast<int>(SendMessageW(native_->hwnd(), LVM_INSERTCOLUMNW,
                                       static_cast<WPARAM>(column),
                                       reinterpret_cast<LPARAM>(&info)));
}

bool ListView::DeleteColumn(int column) {
  if (column < 0 || column >= GetColumnCount()) {
    return false;
  }
  // The reverse of InsertColumn: a, b, c without column 1 becomes a, c.
  for (std::vector<std::wstring>& texts : native_->itemTexts) {
    if (static_cast<std::size_t>(column) < texts.size()) {
      texts.erase(texts.begin() + column);
    }
  }
  return SendMessageW(native_->hwnd(), LVM_DELETECOLUMN, static_cast<WPARAM>(column), 0) != 0;
}

int ListView::GetColumnCount() const {
  HWND header = ListView_GetHeader(native_->hwnd());
  return header != nullptr ? Header_GetItemCount(header) : 0;
}

std::string ListView::GetColumnHeading(int column) const {
  if (column < 0 || column >= GetColumnCount()) {
    return {};
  }
  wchar_t text[256] = {};
  LVCOLUMNW info{};
  info.mask = LVCF_TEXT;
  info.pszText = text;
  // One less than the buffer, which is zeroed, so the text is terminated in any case; a longer
  // heading comes back cut.
  info.cchTextMax = 255;
  SendMessageW(native_->hwnd(), LVM_GETCOLUMNW, static_cast<WPARAM>(column),
               reinterpret_cast<LPARAM>(&info));
  return utf8FromWide(text);
}

int ListView::GetColumnWidth(int column) const {
  // Rounded up, and the client width down (GetClientWidth), so that columns that fill the
  // client width in the layer's pixels never spill over it on the device and bring a scroll bar.
  return win32::scaleOf(*this).toLayerCeil(static_cast<int>(
      SendMessageW(native_->hwnd(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0)));
}

bool ListView::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= GetColumnCount()) {
    return false;
  }
  SendMessageW(native_->hwnd(), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
               MAKELPARAM(win32::scaleOf(*this).toDevice(width), 0));
  // What a cell shows was shortened for the old width, so each row's text is fitted again from the
  // full one.
  for (int index = 0; index < GetItemCount(); ++index) {
    showItemText(*this, *native_, index, column);
  }
  return true;
}

void ListView::SetFillColumn(int column) {
  // Remembered because inserting and deleting rows fits the column again.
  fillColumn_ = column;
  FitFillColumn();
}

int ListView::GetClientWidth() const {
  // The client area of a list view leaves out its border and a scroll bar that shows.
  RECT client{};
  GetClientRect(native_->hwnd(), &client);
  return win32::scaleOf(*this).toLayerFloor(client.right - client.left);
}

int ListView::InsertItem(int index, const std::string& text) {
  if (index < 0) {
    return -1;
  }
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = std::min(index, GetItemCount());
  item.pszText = const_cast<wchar_t*>(L"");
  // Without this the row would show image 0, the first picture in the image list.
  item.iImage = I_IMAGENONE;
  const int inserted = quietly(*native_, [&] {
    return static_cast<int>(
        SendMessageW(native_->hwnd(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  });
  if (inserted < 0) {
    return inserted;
  }
  // itemTexts runs parallel to the control's rows. The entry goes in at the index the control
  // returned, before any text is shown, since showItemText looks rows up by that index.
  native_->itemTexts.insert(native_->itemTexts.begin() + inserted, {wideFromUtf8(text)});
  // A vertical scroll bar may have come, and the first column narrowed with it.
  FitFillColumn();
  // The row was inserted with empty text; its real text can be fitted only now that the column has
  // its final width.
  showItemText(*this, *native_, inserted, 0);
  return inserted;
}

bool ListView::DeleteItem(int index) {
  if (index < 0 || index >= GetItemCount()) {
    return false;
  }
  const bool deleted = quietly(*native_, [&] {
    return SendMessageW(native_->hwnd(), LVM_DELETEITEM, static_cast<WPARAM>(index), 0) != 0;
  });
  if (deleted) {
    // Only the texts move up with the rows. The row's picture stays in the image list, as removing
    // it would shift the image numbers the other rows use.
    native_->itemTexts.erase(native_->itemTexts.begin() + index);
    FitFillColumn();
  }
  return deleted;
}

bool ListView::DeleteAllItems() {
  const bool done = quietly(
      *native_, [&] { return SendMessageW(native_->hwnd(), LVM_DELETEALLITEMS, 0, 0) != 0; });
  if (native_->images != nullptr) {
    ImageList_RemoveAll(native_->images);
  }
  // The image list and pictures are emptied together, so that the next picture gets number 0 in
  // both.
  native_->pictures.clear();
  native_->itemTexts.clear();
  FitFillColumn();
  return done;
}

int ListView::GetItemCount() const {
  return static_cast<int>(SendMessageW(native_->hwnd(), LVM_GETITEMCOUNT, 0, 0));
}

// Returns the full text from itemTexts, not the shortened one the control shows. A column the row
// has no text for gives an empty string.
std::string ListView::GetItemText(int index, int subItem) const {
  if (index < 0 || index >= GetItemCount() || subItem < 0) {
    return {};
  }
  const std::vector<std::wstring>& texts = native_->itemTexts[static_cast<std::size_t>(index)];
  return static_cast<std::size_t>(subItem) < texts.size() ? utf8FromWide(texts[subItem])
                                                          : std::string();
}

bool ListView::SetItemText(int index, int subItem, const std::string& text) {
  if (index < 0 || index >= GetItemCount() || subItem < 0 || subItem >= GetColumnCount()) {
    return false;
  }
  std::vector<std::wstring>& texts = native_->itemTexts[static_cast<std::size_t>(index)];
  // Grows the row as far as this column, with empty texts between: a row with one text that is
  // given column 3 then holds four. It is not shrunk.
  texts.resize(std::max(texts.size(), static_cast<std::size_t>(subItem) + 1));
  texts[static_cast<std::size_t>(subItem)] = wideFromUtf8(text);
  showItemText(*this, *native_, index, subItem);
  return true;
}

// Starts a new, empty image list, so pictures set before have to be set again. The size is in the
// layer's pixels, the list's images in the device's.
void ListView::SetImageSize(int size) {
  imageSize_ = size;
  if (native_->images != nullptr) {
    ImageList_Destroy(native_->images);
  }
  native_->pictures.clear();
  const int side = win32::scaleOf(*this).toDevice(size);
  native_->images = ImageList_Create(side, side, ILC_COLOR32, 8, 8);
  // The list view does not own the image list (LVS_SHAREIMAGELISTS is not needed: it is
  // replaced here and destroyed with the control).
  ListView_SetImageList(native_->hwnd(), native_->images, LVSIL_SMALL);
}

bool ListView::SetItemImage(int index, const ToolkitBitmap& picture) {
  if (index < 0 || index >= GetItemCount() || picture.empty()) {
    return false;
  }
  // The image list is made with the first picture if SetImageSize has not been called.
  if (native_->images == nullptr) {
    SetImageSize(imageSize_);
  }
  const int side = win32::scaleOf(*this).toDevice(imageSize_);
  ToolkitBitmap fitted = win32::fittedPicture(picture, side);
  const int image = win32::addListImage(native_->images, fitted, side);
  if (image < 0) {
    return false;
  }
  // Stored at the same position as in the image list: each successful addition appends one entry
  // to both, and both are emptied together. Giving a row a second picture adds another entry.
  native_->pictures.push_back(std::move(fitted));
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = index;
  item.iImage = image;
  return SendMessageW(native_->hwnd(), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != 0;
}

bool ListView::EnsureVisible(int index) {
  if (index < 0 || index >= GetItemCount()) {
    return false;
  }
  // FALSE asks for the whole row; one that is partly visible is scrolled fully into view.
  return SendMessageW(native_->hwnd(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE) != 0;
}

int ListView::GetTopIndex() const {
  return static_cast<int>(SendMessageW(native_->hwnd(), LVM_GETTOPINDEX, 0, 0));
}

int ListView::GetSelectedCount() const {
  return static_cast<int>(SendMessageW(native_->hwnd(), LVM_GETSELECTEDCOUNT, 0, 0));
}

bool ListView::GetItemSelected(int index) const {
  return (SendMessageW(native_->hwnd(), LVM_GETITEMSTATE, static_cast<WPARAM>(index),
                       LVIS_SELECTED) &
          LVIS_SELECTED) != 0;
}

bool ListView::SetItemSelected(int index, bool selected) {
  if (index < 0 || index >= GetItemCount()) {
    return false;
  }
  LVITEMW item{};
  // The mask confines the change to the selection, so the row's focus and other states stay.
  // Unlike inserting and deleting, this does not set quiet.
  item.stateMask = LVIS_SELECTED;
  item.state = selected ? LVIS_SELECTED : 0;
  return SendMessageW(native_->hwnd(), LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(&item)) != 0;
}

// Static text, frame and icon.

StaticText::StaticText(Dialog& owner, const ControlTemplate& control) : Control(owner, control) {}
void StaticText::SetWindowText(const std::string& text) {
  SetWindowTextW(native_->hwnd(), wideFromUtf8(text).c_str());
}
std::string StaticText::GetWindowText() const {
  return utf8FromWide(windowText(native_->hwnd()));
}

EtchedFrame::EtchedFrame(Dialog& owner, const ControlTemplate& control) : Control(owner, control) {}

IconControl::IconControl(Dialog& owner, const ControlTemplate& control) : Control(owner, control) {
  // The template's caption holds the icon's number as text. The icon measures 32 of the layer's
  // pixels, so a dialog at double scale asks for a picture of 64.
  HICON icon = win32::iconHandle(loadIcon(std::atoi(control.caption.c_str())),
                                 win32::scaleOf(owner).toDevice(32));
  if (icon != nullptr) {
    // The control shows the icon; it is the program's for as long as the program runs.
    SendMessageW(native_->hwnd(), STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  }
}

namespace win32 {

// Scales a picture to the largest size that fits a square of the given side and keeps its
// proportions; a smaller one is enlarged. With side 32, 100 by 50 has scale 0.32 and becomes 32 by
// 16. The picture must not be empty, as its sides are divisors.
ToolkitBitmap fittedPicture(const ToolkitBitmap& picture, int side) {
  ToolkitBitmap colours;
  // Works on a copy, so the caller's picture is not resized. Its 32 bits are what addListImage
  // relies on when it copies four bytes a pixel.
  copyBitmap(colours, picture, 32);
  const double scale = std::min(static_cast<double>(side) / colours.width(),
                                static_cast<double>(side) / colours.height());
  // The lower limit matters for long, thin pictures: 1000 by 10 in a side of 32 gives a height of
  // 0.32, which rounds to 0 and is raised to 1.
  const int width = std::clamp(static_cast<int>(colours.width() * scale + 0.5), 1, side);
  const int height = std::clamp(static_cast<int>(colours.height() * scale + 0.5), 1, side);
  resizeBitmap(colours, width, height);
  return colours;
}

// Expects a picture from fittedPicture with the same side: 32-bit and no larger than the square,
// or the rows would be written outside it. Returns the image's number in the list, or -1 if it
// could not be added.
int addListImage(HIMAGELIST images, const ToolkitBitmap& fitted, int side) {
  const int width = fitted.width();
  const int height = fitted.height();
  ToolkitBitmap square;
  createBitmap(square, side, side, 32, true, {});
  // Centres the picture: 32 by 16 in a square of 32 starts at left 0, top 8.
  const int left = (side - width) / 2;
  const int top = (side - height) / 2;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = square.row(top + y) + 4 * left;
    std::memcpy(out, fitted.row(y), static_cast<std::size_t>(4 * width));
    for (int x = 0; x < width; ++x) {
      // Full alpha makes the whole picture opaque, whatever its fourth bytes held.
      out[4 * x + 3] = 255;
    }
  }
  Dib dib = dibOf(square);
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap =
      CreateDIBitmap(screen, &dib.header, CBM_INIT, dib.pixels.data(), dib.info(), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  const int image = ImageList_Add(images, bitmap, nullptr);
  // The image list keeps its own copy of the pixels, so the bitmap can go.
  DeleteObject(bitmap);
  return image;
}

}  // namespace win32
}  // namespace ui
