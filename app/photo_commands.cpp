// The photo list and the commands that change it: Add, Replace and Finalize, the choice of a list
// item, and the database commands Open ImageDB and Save.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "app/photo_editor_dlg.h"
#include "app/resources.h"
#include "editing/photo_geometry.h"
#include "photodb/photo_catalogue.h"
#include "photodb/photo_database.h"
#include "session/photo_numbers.h"
#include "support/native_file.h"
#include "ui/modal.h"

namespace {

ui::FileDialogOptions fileDialog(std::vector<ui::FileFilter> filters, int filterIndex) {
  ui::FileDialogOptions options;
  options.filters = std::move(filters);
  options.filterIndex = filterIndex;
  return options;
}

// The window's traditional patterns first, in their order, then every other extension of a format
// the toolkit reads, so that a folder of HEIC or WebP photos does not look empty.
std::string imagesFilterPatterns() {
  std::string patterns = "*.bmp;*.jpg;*.png;*.gif;*.tif;*.tiff;*.giff;*.jpeg;*.psd";
  for (std::string_view extension : kImageFileExtensions) {
    const std::string pattern = "*." + std::string(extension);
    if ((";" + patterns + ";").find(";" + pattern + ";") == std::string::npos) {
      patterns += ";" + pattern;
    }
  }
  return patterns;
}

ui::FileDialogOptions imageFileDialog() {
  return fileDialog({{"All", "*.*"}, {"Images", imagesFilterPatterns()}}, 2);
}

ui::FileDialogOptions databaseOpenDialog() {
  return fileDialog({{"All", "*.*"}, {"PRC Files", "*.pdb"}}, 2);
}

// Starts at the database last opened or saved, when there is one.
ui::FileDialogOptions databaseSaveDialog(const std::string& database) {
  ui::FileDialogOptions options = fileDialog(ui::parseFilterText("PDB File (*.pdb)|*.pdb|"), 1);
  options.defaultExtension = ".pdb";
  options.overwritePrompt = true;
  if (!database.empty()) {
    const std::filesystem::path path = pathFromUtf8(database);
    options.initialFolder = utf8FromPath(path.parent_path());
    options.initialName = utf8FromPath(path.filename());
  }
  return options;
}

// The system's words for a save failure's status, on a line of its own; nothing for the statuses
// that stand for no system error (100 none, 199 a record that could not be built).
std::string systemReasonLine(const SaveError& failure) {
  // A busy or changed database is told by the sentence itself; the lock's own error number would
  // only add noise.
  const bool systemFailure = failure.kind() == SaveError::Kind::kOutput ||
                             failure.kind() == SaveError::Kind::kOutputDamaged ||
                             failure.kind() == SaveError::Kind::kTemporaryFolder;
  const int status = failure.status();
  if (!systemFailure || status <= 0 || status == 100 || status == 199) {
    return {};
  }
  return std::string("\n") + std::strerror(status);
}

// Whether two pictures of the same size show the same colours, whatever their depths.
bool sameColours(const ToolkitBitmap& a, const ToolkitBitmap& b) {
  if (bitmapSize(a) != bitmapSize(b)) {
    return false;
  }
  ToolkitBitmap a32;
  ToolkitBitmap b32;
  copyBitmap(a32, a, 32);
  copyBitmap(b32, b, 32);
  for (int y = 0; y < a32.height(); ++y) {
    const std::uint8_t* p = a32.row(y);
    const std::uint8_t* q = b32.row(y);
    for (int x = 0; x < a32.width(); ++x) {
      if (std::memcmp(p + 4 * x, q + 4 * x, 3) != 0) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

ToolkitBitmap* CPhotoEditorDlg::imageAtIndex(int position) const {
  if (position < 0) {
    return nullptr;
  }
  PhotoEntry* entry = photoList_.at(static_cast<std::size_t>(position));
  return entry != nullptr ? entry->image.get() : nullptr;
}

void CPhotoEditorDlg::clearPhotoList() {
  editor_.clear();
  photoList_.clear();
}

void CPhotoEditorDlg::enablePhotoCommands(bool enabled) {
  const ui::Control* focus = GetFocus();
  for (int id : {IDC_ADD_IMAGE, IDC_SAVE, IDC_REPLACE_IMAGE, IDC_PHOTO_LIST}) {
    // A photo is being edited: the keys that zoom and pan it go to the preview, instead of being
    // lost with the command that is disabled.
    if (!enabled && focus == GetDlgItem(id)) {
      GotoDlgCtrl(*GetDlgItem(IDC_PREVIEW));
    }
    GetDlgItem(id)->EnableWindow(enabled);
  }
  enableRemoveImage();
}

void CPhotoEditorDlg::enableRemoveImage() {
  GetDlgItem(IDC_REMOVE_IMAGE)
      ->EnableWindow(GetDlgItem(IDC_ADD_IMAGE)->IsWindowEnabled() &&
                     item<ui::ListView>(IDC_PHOTO_LIST)->GetSelectedCount() > 0);
}

void CPhotoEditorDlg::OnRemoveImage() {
  auto* list = item<ui::ListView>(IDC_PHOTO_LIST);
  const int count = list->GetSelectedCount();
  if (count == 0 || !GetDlgItem(IDC_REMOVE_IMAGE)->IsWindowEnabled()) {
    return;
  }
  const std::string photos = count == 1 ? "photo" : "photos";
  if (MessageBox("Remove the " + std::to_string(count) + " selected " + photos + "?",
                 ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES) {
    return;
  }
  std::vector<int> removed;
  for (int i = 0; i < list->GetItemCount(); ++i) {
    if (list->GetItemSelected(i)) {
      removed.push_back(i);
    }
  }
  // The photo after the removed ones is shown next; past the end of the list, none.
  ToolkitBitmap* next = imageAtIndex(removed.back() + 1);
  if (next == nullptr || !showAtZoomZero(next)) {
    editor_.clear();
    resetZoomAndPan();
  }
  for (auto position = removed.rbegin(); position != removed.rend(); ++position) {
    photoList_.remove(static_cast<std::size_t>(*position));
    list->DeleteItem(*position);
  }
  unsavedPhotos_ = true;
  enableRemoveImage();
  repaintWindow();
}

void CPhotoEditorDlg::OnListKeyDown(const ui::Notify& notify, long* result) {
  *result = 0;
  if (notify.key == ui::VK_DELETE) {
    OnRemoveImage();
  }
}

void CPhotoEditorDlg::OnAsOnPhone() {
  repaintWindow();
}

std::optional<std::string> CPhotoEditorDlg::chooseImageFile() {
  return ui::modalResponder().openFile(this, imageFileDialog());
}

void CPhotoEditorDlg::showPicture(ToolkitBitmap* picture) {
  editor_.edit(*picture, editor_.zoom(), editor_.pan(PanAxis::Horizontal),
               editor_.pan(PanAxis::Vertical));
}

bool CPhotoEditorDlg::showAtZoomZero(ToolkitBitmap* picture) {
  try {
    editor_.edit(*picture, 0, 0, 0);
  } catch (const PLTextException& failure) {
    reportToolkitFailure(failure);
    return false;
  }
  resetZoomAndPan();
  return true;
}

void CPhotoEditorDlg::reportToolkitFailure(const PLTextException& failure) {
  MessageBox("The picture could not be prepared\n" + failure.text());
}

bool CPhotoEditorDlg::mayDiscardUnsavedPhotos() {
  if (!unsavedPhotos_) {
    return true;
  }
  return MessageBox("Discard the unsaved photos?",
                    ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) == ui::IDYES;
}

void CPhotoEditorDlg::OnCancel() {
  if (mayDiscardUnsavedPhotos()) {
    ui::Dialog::OnCancel();
  }
}

bool CPhotoEditorDlg::roomForAnotherPhoto() {
  if (const std::optional<std::string> why =
          whyNoRoomForPhoto(photoList_.size(), lastPhotoId_ + 1)) {
    MessageBox(*why);
    return false;
  }
  return true;
}

void CPhotoEditorDlg::OnAddImage() {
  if (!roomForAnotherPhoto()) {
    return;
  }
  // Several files chosen together are added one after another, as when dropped.
  const std::vector<std::string> files = ui::modalResponder().openFiles(this, imageFileDialog());
  if (!files.empty()) {
    takeFiles(files);
  }
}

std::unique_ptr<ToolkitBitmap> CPhotoEditorDlg::readImageFile(const std::string& path) {
  // A file that cannot be read is reported for that, not as a file of the wrong kind.
  if (std::FILE* file = openFile(pathFromUtf8(path), "rb")) {
    std::fclose(file);
  } else {
    MessageBox("I cannot read " + path + "\n" + std::strerror(errno));
    return nullptr;
  }
  auto picture = std::make_unique<ToolkitBitmap>();
  try {
    decodeAndEnlarge(path, *picture);
  } catch (const PLTextException& failure) {
    reportInvalidImage(path, failure);
    return nullptr;
  }
  return picture;
}

void CPhotoEditorDlg::reportInvalidImage(const std::string& path, const PLTextException& failure) {
  std::string text = "File doesn't seem to be a valid image\n" + path;
  if (failure.code() == kToolkitErrNoMemory) {
    text += "\n" + failure.text();
  }
  MessageBox(text);
}

void CPhotoEditorDlg::addImageFile(const std::string& path) {
  if (!roomForAnotherPhoto()) {
    return;
  }
  std::unique_ptr<ToolkitBitmap> picture = readImageFile(path);
  if (picture != nullptr) {
    addPicture(std::move(picture), path);
  }
}

void CPhotoEditorDlg::addPicture(std::unique_ptr<ToolkitBitmap> picture, const std::string& name) {
  try {
    // Shown before the photo joins the list, so that a picture too large to scale changes
    // nothing.
    showPicture(picture.get());
  } catch (const PLTextException& failure) {
    reportInvalidImage(name, failure);
    return;
  }
  auto entry = std::make_unique<PhotoEntry>();
  entry->image = std::move(picture);
  enablePhotoCommands(false);
  lastPhotoId_ = lastPhotoId_ + 1;
  entry->photoId = lastPhotoId_;
  const PhotoEntry& added = photoList_.append(std::move(entry));
  unsavedPhotos_ = true;
  auto* list = item<ui::ListView>(IDC_PHOTO_LIST);
  const int row = list->InsertItem(list->GetItemCount(), name);
  showListRow(row, added, editor_.working());
  // The photo being edited is in view, also at the end of a long list.
  list->EnsureVisible(row);
  repaintWindow();
}

void CPhotoEditorDlg::OnReplaceImage() {
  auto* list = item<ui::ListView>(IDC_PHOTO_LIST);
  if (!editor_.editing() || list->GetSelectedCount() != 1) {
    MessageBox("Please add/select an image first");
    return;
  }
  const std::optional<std::string> path = chooseImageFile();
  if (!path) {
    return;
  }
  std::unique_ptr<ToolkitBitmap> picture = readImageFile(*path);
  if (picture == nullptr) {
    return;
  }
  int position = 0;
  PhotoEntry* entry = photoList_.first();
  while (entry != nullptr && entry->image.get() != editor_.picture()) {
    entry = entry->next.get();
    ++position;
  }
  if (entry == nullptr) {
    MessageBox("unknown error");
    return;
  }
  try {
    showPicture(picture.get());
  } catch (const PLTextException& failure) {
    reportInvalidImage(*path, failure);
    return;
  }
  // The photo keeps its number, and so its place in the saved database; a damaged photo's stored
  // records give way to the new picture.
  entry->replacePicture(std::move(picture));
  unsavedPhotos_ = true;
  enablePhotoCommands(false);
  list->DeleteItem(position);
  showListRow(list->InsertItem(position, *path), *entry, editor_.working());
  repaintWindow();
}

void CPhotoEditorDlg::OnFinalizeImage() {
  const PhotoEntry* entry = editedEntry();
  if (entry != nullptr && entry->damaged()) {
    // A damaged photo's picture only stands in for records kept as stored: it is not framed
    // again, and the preview goes back to it whole.
    showAtZoomZero(entry->image.get());
  } else if (editor_.editing()) {
    try {
      if (finalizeChangesPicture()) {
        unsavedPhotos_ = true;
        showFinalizedRow();
      }
    } catch (const PLTextException& failure) {
      reportToolkitFailure(failure);
      return;
    }
  }
  enablePhotoCommands(true);
  resetZoomAndPan();
  repaintWindow();
  addNextWaitingFile();
}

bool CPhotoEditorDlg::finalizeChangesPicture() {
  ToolkitBitmap* picture = editor_.picture();
  // Only a picture that is already a square can come out of the crop unchanged.
  std::optional<ToolkitBitmap> before;
  if (bitmapSize(*picture) == BitmapSize{kPhotoSide, kPhotoSide}) {
    copyBitmap(before.emplace(), *picture, 0);
  }
  editor_.finalize();
  if (before && sameColours(*before, *picture)) {
    // The photo keeps its own bytes (an opened photo its palette indices): nothing changed.
    swapBitmaps(*picture, *before);
    return false;
  }
  return true;
}

PhotoEntry* CPhotoEditorDlg::editedEntry() const {
  PhotoEntry* entry = photoList_.first();
  while (entry != nullptr && entry->image.get() != editor_.picture()) {
    entry = entry->next.get();
  }
  return entry;
}

void CPhotoEditorDlg::showFinalizedRow() {
  int position = 0;
  for (const PhotoEntry& entry : photoList_) {
    if (entry.image.get() == editor_.picture()) {
      showListRow(position, entry, *entry.image);
      return;
    }
    ++position;
  }
}

void CPhotoEditorDlg::OnListItemChanged(const ui::Notify& notify, long* result) {
  *result = 0;
  enableRemoveImage();
  auto* list = item<ui::ListView>(IDC_PHOTO_LIST);
  if (notify.item == -1 || list->GetSelectedCount() != 1) {
    return;
  }
  // The photo shown is the one selected, which after a Ctrl-click that deselects one of two items
  // is not the item the notification is about.
  int selected = 0;
  while (selected < list->GetItemCount() && !list->GetItemSelected(selected)) {
    ++selected;
  }
  ToolkitBitmap* picture = imageAtIndex(selected);
  if (picture == nullptr || picture == editor_.picture()) {
    return;
  }
  if (showAtZoomZero(picture)) {
    repaintWindow();
  }
}

void CPhotoEditorDlg::OnOpenImageDb() {
  if (!mayDiscardUnsavedPhotos()) {
    return;
  }
  if (const std::optional<std::string> path =
          ui::modalResponder().openFile(this, databaseOpenDialog())) {
    openDatabaseFile(*path);
  }
}

bool CPhotoEditorDlg::openDatabaseFile(const std::string& path) {
  // A file that cannot be read, is no photo database or holds no photos changes nothing.
  std::optional<PhotoCatalogue> catalogue;
  PhotoList opened;
  // Taken before the file is read, so that a change while it is read counts as one at Save.
  FileFacts read;
  const bool readKnown = readFileFacts(path, &read);
  try {
    catalogue.emplace(PhotoCatalogue::open(path));
    opened = catalogue->photoList();
  } catch (const OpenError& failure) {
    reportOpenFailure(path, failure);
    return false;
  } catch (const PLTextException& failure) {
    reportToolkitFailure(failure);
    return false;
  }
  if (opened.empty()) {
    MessageBox(path + " holds no photos.");
    return false;
  }
  if (!showOpenedPhotos(std::move(opened), path, &*catalogue)) {
    return false;
  }
  openedFile_ = readKnown ? std::optional<FileFacts>(read) : std::nullopt;
  return true;
}

void CPhotoEditorDlg::reportOpenFailure(const std::string& path, const OpenError& failure) {
  switch (failure.kind()) {
    case OpenError::Kind::kNotDatabase:
      MessageBox(path + " is not a photo database.");
      break;
    case OpenError::Kind::kNoPhotos:
      MessageBox(path + " holds no photos.");
      break;
    case OpenError::Kind::kUnreadable: {
      // The message is "PATH: REASON"; the reason goes on a line of its own.
      std::string reason = failure.what();
      if (reason.starts_with(path + ": ")) {
        reason.erase(0, path.size() + 2);
      }
      MessageBox("I cannot read " + path + "\n" + reason);
      break;
    }
  }
}

bool CPhotoEditorDlg::showOpenedPhotos(PhotoList opened, const std::string& path,
                                       const PhotoCatalogue* catalogue) {
  // The first photo is prepared before anything of the old list goes, so that a failure keeps the
  // window as it was.
  if (opened.empty() || !showAtZoomZero(opened.first()->image.get())) {
    return false;
  }
  photoList_ = std::move(opened);
  // The records of no photo and the header go with the photos into every save.
  openedDatabase_ = catalogue != nullptr ? catalogue->storedDatabase() : nullptr;
  openedFile_.reset();
  resetPhotoListView();
  unsavedPhotos_ = false;
  databasePath_ = path;
  lastPhotoId_ = nextNewPhotoId(photoList_) - 1;
  auto* list = item<ui::ListView>(IDC_PHOTO_LIST);
  for (const PhotoEntry& entry : photoList_) {
    const int position = list->GetItemCount();
    list->InsertItem(position, openedRowText(position, entry));
    // The row shows the photo's own thumbnail where it has a readable one.
    std::optional<ToolkitBitmap> thumbnail;
    if (catalogue != nullptr) {
      thumbnail = catalogue->thumbnail(static_cast<std::size_t>(position), nullptr);
    }
    showListRow(position, entry, thumbnail ? *thumbnail : *entry.image);
  }
  enableRemoveImage();
  repaintWindow();
  reportDamagedPhotos(path);
  return true;
}

std::string CPhotoEditorDlg::openedRowText(int position, const PhotoEntry& entry) {
  const std::string text = "Img " + std::to_string(position);
  return entry.damaged() ? text + " (damaged)" : text;
}

void CPhotoEditorDlg::reportDamagedPhotos(const std::string& path) {
  std::string lines;
  int damaged = 0;
  int position = 0;
  for (const PhotoEntry& entry : photoList_) {
    if (entry.damaged()) {
      lines += "\nImg " + std::to_string(position) + " (number " + std::to_string(entry.photoId) +
               "): " + entry.damage;
      ++damaged;
    }
    ++position;
  }
  if (damaged == 0) {
    return;
  }
  const std::string which = damaged == 1 ? "1 photo" : std::to_string(damaged) + " photos";
  MessageBox(which + " of " + path +
             " cannot be shown as stored. Saving keeps their records exactly as they are, until "
             "you replace or remove them." +
             lines);
}

void CPhotoEditorDlg::OnOK() {
  if (item<ui::ListView>(IDC_PHOTO_LIST)->GetItemCount() == 0) {
    MessageBox("Please add or open an Image DB first");
    return;
  }
  const std::optional<std::string> path =
      ui::modalResponder().saveFile(this, databaseSaveDialog(databasePath_));
  if (!path) {
    return;
  }
  try {
    saveDatabaseFile(*path);
  } catch (const SaveError& failure) {
    MessageBox(failure.what() + systemReasonLine(failure));
  } catch (const PLTextException& failure) {
    reportToolkitFailure(failure);
  }
}

void CPhotoEditorDlg::saveDatabaseFile(const std::string& path) {
  SaveOptions options;
  FileFacts target;
  // Saving over the opened database, that is: the same name, or the same file by another name.
  const bool overOpened =
      openedFile_ && (path == databasePath_ || (readFileFacts(path, &target) && target.exists &&
                                                target.device == openedFile_->device &&
                                                target.fileId == openedFile_->fileId));
  if (overOpened) {
    options.expected = openedFile_;
  }
  try {
    savePhotoDatabase(photoList_, path, openedDatabase_.get(), options);
  } catch (const SaveError& failure) {
    if (failure.kind() != SaveError::Kind::kChanged) {
      throw;
    }
    if (MessageBox(path + " changed since it was opened. Overwrite it?",
                   ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES) {
      return;
    }
    options.expected.reset();
    savePhotoDatabase(photoList_, path, openedDatabase_.get(), options);
  }
  unsavedPhotos_ = false;
  // What is there now is what the window holds.
  FileFacts saved;
  databasePath_ = path;
  openedFile_ = readFileFacts(path, &saved) ? std::optional<FileFacts>(saved) : std::nullopt;
}

void CPhotoEditorDlg::OnDropFiles(const std::vector<std::string>& paths) {
  takeFiles(paths);
}

void CPhotoEditorDlg::takeFiles(const std::vector<std::string>& paths) {
  const GivenFiles given = sortGivenFiles(paths);
  if (!given.refusal.empty()) {
    MessageBox(given.refusal);
    return;
  }
  // The images are meant for the database given with them: when it does not open, they wait for
  // nothing.
  if (given.database && (!mayDiscardUnsavedPhotos() || !openDatabaseFile(*given.database))) {
    return;
  }
  waitingFiles_.append(given.images);
  addNextWaitingFile();
  showWaitingFiles();
}

void CPhotoEditorDlg::addNextWaitingFile() {
  // While a photo is being edited (Add Image disabled), the files wait for its Finalize.
  while (!waitingFiles_.empty() && GetDlgItem(IDC_ADD_IMAGE)->IsWindowEnabled()) {
    if (!roomForAnotherPhoto()) {
      waitingFiles_.clear();
      break;
    }
    addImageFile(*waitingFiles_.takeNext());
  }
  showWaitingFiles();
}

void CPhotoEditorDlg::showWaitingFiles() {
  SetDlgItemText(IDC_WAITING_FILES, waitingFiles_.waitingText());
  for (int id : {IDC_SKIP_NEXT, IDC_SKIP_REST}) {
    GetDlgItem(id)->EnableWindow(!waitingFiles_.empty());
  }
}

void CPhotoEditorDlg::OnSkipNext() {
  waitingFiles_.skipNext();
  showWaitingFiles();
}

void CPhotoEditorDlg::OnSkipRest() {
  waitingFiles_.clear();
  showWaitingFiles();
}
