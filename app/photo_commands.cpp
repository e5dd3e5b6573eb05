// The window's commands on its photos (Add, Replace, Finalize, Remove, the choice of a list item,
// Open ImageDB and Save), each mapped onto the photo session, with its rows and messages.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "app/photo_editor_dlg.h"
#include "app/resources.h"
#include "editing/photo_geometry.h"
#include "photodb/photo_database.h"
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

}  // namespace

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
  std::vector<std::size_t> removed;
  for (int i = 0; i < list->GetItemCount(); ++i) {
    if (list->GetItemSelected(i)) {
      removed.push_back(static_cast<std::size_t>(i));
    }
  }
  // The photo after the removed ones is shown next; past the end of the list, none.
  if (const std::optional<SessionError> notShown = session_.remove(removed)) {
    reportToolkitFailure(*notShown);
  }
  forgetFaces();
  resetZoomAndPan();
  // Pending pictures belong to rows by position, which the removal shifts.
  showPendingRowPictures(pendingRowPictures_.size());
  for (auto position = removed.rbegin(); position != removed.rend(); ++position) {
    list->DeleteItem(static_cast<int>(*position));
  }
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

void CPhotoEditorDlg::reportToolkitFailure(const SessionError& failure) {
  MessageBox("The picture could not be prepared\n" + failure.reason());
}

bool CPhotoEditorDlg::mayDiscardUnsavedPhotos() {
  if (!session_.unsaved()) {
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
  if (const std::optional<std::string> why = session_.whyNoRoom()) {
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
  try {
    return PhotoSession::readPicture(path);
  } catch (const SessionError& failure) {
    if (failure.kind() == SessionError::Kind::kUnreadable) {
      MessageBox("I cannot read " + path + "\n" + failure.reason());
    } else {
      reportInvalidImage(path, failure);
    }
    return nullptr;
  }
}

void CPhotoEditorDlg::reportInvalidImage(const std::string& path, const SessionError& failure) {
  // A format whose library is missing here: the file may well be sound.
  if (failure.status() == kToolkitErrNoDecoder) {
    MessageBox("I cannot read " + path + "\n" + failure.reason());
    return;
  }
  std::string text = "File doesn't seem to be a valid image\n" + path;
  if (failure.status() == kToolkitErrNoMemory) {
    text += "\n" + failure.reason();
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
    session_.add(std::move(picture));
  } catch (const SessionError& failure) {
    if (failure.kind() == SessionError::Kind::kFull) {
      MessageBox(failure.what());
    } else {
      reportInvalidImage(name, failure);
    }
    return;
  }
  enablePhotoCommands(false);
  forgetFaces();
  auto* list = item<ui::ListView>(IDC_PHOTO_LIST);
  const int row = list->InsertItem(list->GetItemCount(), name);
  showListRow(row, *session_.photos().at(*session_.editedPosition()), editor().working());
  // The photo being edited is in view, also at the end of a long list.
  list->EnsureVisible(row);
  repaintWindow();
}

void CPhotoEditorDlg::OnReplaceImage() {
  auto* list = item<ui::ListView>(IDC_PHOTO_LIST);
  if (!editor().editing() || list->GetSelectedCount() != 1) {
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
  try {
    session_.replace(std::move(picture));
  } catch (const SessionError& failure) {
    if (failure.kind() == SessionError::Kind::kNothingEdited) {
      MessageBox("unknown error");
    } else {
      reportInvalidImage(*path, failure);
    }
    return;
  }
  enablePhotoCommands(false);
  forgetFaces();
  const auto position = static_cast<int>(*session_.editedPosition());
  list->DeleteItem(position);
  showListRow(list->InsertItem(position, *path), *session_.photos().at(*session_.editedPosition()),
              editor().working());
  repaintWindow();
}

void CPhotoEditorDlg::OnFinalizeImage() {
  const std::optional<std::size_t> edited = session_.editedPosition();
  const bool damaged = edited && session_.photos().at(*edited)->damaged();
  try {
    if (session_.finalize()) {
      showFinalizedRow();
    }
  } catch (const SessionError& failure) {
    reportToolkitFailure(failure);
    // A damaged photo is only shown whole again: the window is ready all the same.
    if (!damaged) {
      return;
    }
  }
  enablePhotoCommands(true);
  forgetFaces();
  resetZoomAndPan();
  repaintWindow();
  addNextWaitingFile();
}

void CPhotoEditorDlg::showFinalizedRow() {
  const std::size_t position = *session_.editedPosition();
  const PhotoEntry& entry = *session_.photos().at(position);
  showListRow(static_cast<int>(position), entry, *entry.image);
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
  if (static_cast<std::size_t>(selected) >= session_.photos().size()) {
    return;
  }
  try {
    if (!session_.select(static_cast<std::size_t>(selected))) {
      return;
    }
  } catch (const SessionError& failure) {
    reportToolkitFailure(failure);
    return;
  }
  forgetFaces();
  resetZoomAndPan();
  repaintWindow();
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
  std::vector<std::optional<ToolkitBitmap>> thumbnails;
  try {
    session_.open(path, OpenFor::kReading, &thumbnails);
  } catch (const SessionError& failure) {
    reportOpenFailure(path, failure);
    return false;
  }
  showOpenedRows(path, std::move(thumbnails));
  return true;
}

void CPhotoEditorDlg::reportOpenFailure(const std::string& path, const SessionError& failure) {
  switch (failure.kind()) {
    case SessionError::Kind::kNotDatabase:
      MessageBox(path + " is not a photo database.");
      break;
    case SessionError::Kind::kNoPhotos:
      MessageBox(path + " holds no photos.");
      break;
    case SessionError::Kind::kUnreadable:
      MessageBox("I cannot read " + path + "\n" + failure.reason());
      break;
    default:
      reportToolkitFailure(failure);
      break;
  }
}

bool CPhotoEditorDlg::showOpenedPhotos(PhotoList opened, const std::string& path) {
  try {
    session_.takePhotos(std::move(opened), path);
  } catch (const SessionError& failure) {
    if (failure.kind() != SessionError::Kind::kNoPhotos) {
      reportToolkitFailure(failure);
    }
    return false;
  }
  showOpenedRows(path, {});
  return true;
}

void CPhotoEditorDlg::showOpenedRows(const std::string& path,
                                     std::vector<std::optional<ToolkitBitmap>> thumbnails) {
  forgetFaces();
  resetZoomAndPan();
  resetPhotoListView();
  pendingRowPictures_.clear();
  nextPendingRow_ = 0;
  thumbnails.resize(session_.photos().size());
  auto* list = item<ui::ListView>(IDC_PHOTO_LIST);
  for (const PhotoEntry& entry : session_.photos()) {
    const int position = list->GetItemCount();
    list->InsertItem(position, openedRowText(position, entry));
    // The row shows the photo's own thumbnail where it has a readable one; without one, the
    // picture, read for the row alone when it is still in its record.
    std::optional<ToolkitBitmap>& thumbnail = thumbnails[static_cast<std::size_t>(position)];
    if (!thumbnail) {
      ToolkitBitmap read;
      showListRow(position, entry, entry.picture(read));
    } else if (static_cast<std::size_t>(position) < kRowsPicturedAtOnce) {
      showListRow(position, entry, *thumbnail);
      thumbnail.reset();
    } else {
      showRowNumber(position, entry);
    }
  }
  pendingRowPictures_ = std::move(thumbnails);
  nextPendingRow_ = std::min(kRowsPicturedAtOnce, pendingRowPictures_.size());
  postRowPictures();
  enableRemoveImage();
  repaintWindow();
  reportDamagedPhotos(path);
}

void CPhotoEditorDlg::showPendingRowPictures(std::size_t count) {
  auto* list = item<ui::ListView>(IDC_PHOTO_LIST);
  const std::size_t end = nextPendingRow_ + std::min(count, pendingRowPictures_.size());
  for (; nextPendingRow_ < std::min(end, pendingRowPictures_.size()); ++nextPendingRow_) {
    if (std::optional<ToolkitBitmap>& picture = pendingRowPictures_[nextPendingRow_]) {
      list->SetItemImage(static_cast<int>(nextPendingRow_), *picture);
      picture.reset();
    }
  }
  if (!rowPicturesPending()) {
    pendingRowPictures_.clear();
    nextPendingRow_ = 0;
  }
}

void CPhotoEditorDlg::postRowPictures() {
  if (rowPicturesPosted_ || !rowPicturesPending()) {
    return;
  }
  rowPicturesPosted_ = true;
  PostCall([this] {
    rowPicturesPosted_ = false;
    showPendingRowPictures(kRowsPicturedPerCall);
    postRowPictures();
  });
}

std::string CPhotoEditorDlg::openedRowText(int position, const PhotoEntry& entry) {
  const std::string text = "Img " + std::to_string(position);
  return entry.damaged() ? text + " (damaged)" : text;
}

void CPhotoEditorDlg::reportDamagedPhotos(const std::string& path) {
  std::string lines;
  int damaged = 0;
  int position = 0;
  for (const PhotoEntry& entry : session_.photos()) {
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
      ui::modalResponder().saveFile(this, databaseSaveDialog(session_.databasePath()));
  if (!path) {
    return;
  }
  try {
    saveDatabaseFile(*path);
  } catch (const SessionError& failure) {
    if (const SaveError* save = failure.saveFailure()) {
      MessageBox(save->what() + systemReasonLine(*save));
    } else {
      reportToolkitFailure(failure);
    }
  }
}

void CPhotoEditorDlg::saveDatabaseFile(const std::string& path) {
  try {
    session_.save(path);
  } catch (const SessionError& failure) {
    const SaveError* save = failure.saveFailure();
    if (save == nullptr || save->kind() != SaveError::Kind::kChanged) {
      throw;
    }
    if (MessageBox(path + " changed since it was opened. Overwrite it?",
                   ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES) {
      return;
    }
    session_.save(path, true);
  }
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
