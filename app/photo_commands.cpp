// The photo list and the commands that change it: Add, Replace and Finalize, the choice of a list
// item, and the database commands Open ImageDB and Save.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "app/photo_editor_dlg.h"
#include "app/resources.h"
#include "editing/photo_geometry.h"
#include "photodb/photo_catalogue.h"
#include "photodb/photo_database.h"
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

ui::FileDialogOptions databaseSaveDialog() {
  ui::FileDialogOptions options = fileDialog(ui::parseFilterText("PDB File (*.pdb)|*.pdb|"), 1);
  options.defaultExtension = ".pdb";
  options.overwritePrompt = true;
  return options;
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
  if (MessageBox("Remove the " + std::to_string(count) + " selected photos?",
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

void CPhotoEditorDlg::OnAddImage() {
  if (const std::optional<std::string> path = chooseImageFile()) {
    addImageFile(*path);
  }
}

std::unique_ptr<ToolkitBitmap> CPhotoEditorDlg::readImageFile(const std::string& path) {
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
  showListRow(list->InsertItem(list->GetItemCount(), name), added, editor_.working());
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
  // The photo keeps its number, and so its place in the saved database.
  entry->image = std::move(picture);
  unsavedPhotos_ = true;
  enablePhotoCommands(false);
  list->DeleteItem(position);
  showListRow(list->InsertItem(position, *path), *entry, editor_.working());
  repaintWindow();
}

void CPhotoEditorDlg::OnFinalizeImage() {
  if (editor_.editing()) {
    try {
      editor_.finalize();
      unsavedPhotos_ = true;
      showFinalizedRow();
    } catch (const PLTextException& failure) {
      reportToolkitFailure(failure);
      return;
    }
  }
  enablePhotoCommands(true);
  resetZoomAndPan();
  repaintWindow();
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

void CPhotoEditorDlg::openDatabaseFile(const std::string& path) {
  // A file that cannot be read, is no photo database or holds no photos changes nothing.
  std::optional<PhotoCatalogue> catalogue;
  PhotoList opened;
  // Taken before the file is read, so that a change while it is read counts as one at Save.
  FileFacts read;
  const bool readKnown = readFileFacts(path, &read);
  try {
    catalogue.emplace(PhotoCatalogue::open(path));
    opened = catalogue->photoList();
  } catch (const OpenError&) {
    return;
  } catch (const PLTextException& failure) {
    reportToolkitFailure(failure);
    return;
  }
  if (opened.empty()) {
    return;
  }
  // The first photo is prepared before anything of the old list goes, so that a failure keeps the
  // window as it was.
  if (!showAtZoomZero(opened.first()->image.get())) {
    return;
  }
  photoList_ = std::move(opened);
  openedPath_ = path;
  openedFile_ = readKnown ? std::optional<FileFacts>(read) : std::nullopt;
  resetPhotoListView();
  unsavedPhotos_ = false;
  lastPhotoId_ = nextNewPhotoId(photoList_) - 1;
  auto* list = item<ui::ListView>(IDC_PHOTO_LIST);
  for (const PhotoEntry& entry : photoList_) {
    const int position = list->GetItemCount();
    list->InsertItem(position, "Img " + std::to_string(position));
    // The row shows the photo's own thumbnail where it has a readable one.
    const std::optional<ToolkitBitmap> thumbnail =
        catalogue->thumbnail(static_cast<std::size_t>(position), nullptr);
    showListRow(position, entry, thumbnail ? *thumbnail : *entry.image);
  }
  enableRemoveImage();
  repaintWindow();
}

void CPhotoEditorDlg::OnOK() {
  if (item<ui::ListView>(IDC_PHOTO_LIST)->GetItemCount() == 0) {
    MessageBox("Please add or open an Image DB first");
    return;
  }
  const std::optional<std::string> path = ui::modalResponder().saveFile(this, databaseSaveDialog());
  if (!path) {
    return;
  }
  try {
    saveDatabaseFile(*path);
  } catch (const SaveError& failure) {
    MessageBox(failure.what());
  } catch (const PLTextException& failure) {
    reportToolkitFailure(failure);
  }
}

void CPhotoEditorDlg::saveDatabaseFile(const std::string& path) {
  SaveOptions options;
  FileFacts target;
  // Saving over the opened database, that is: the same name, or the same file by another name.
  const bool overOpened =
      openedFile_ && (path == openedPath_ || (readFileFacts(path, &target) && target.exists &&
                                              target.device == openedFile_->device &&
                                              target.fileId == openedFile_->fileId));
  if (overOpened) {
    options.expected = openedFile_;
  }
  try {
    savePhotoDatabase(photoList_, path, nullptr, options);
  } catch (const SaveError& failure) {
    if (failure.kind() != SaveError::Kind::kChanged) {
      throw;
    }
    if (MessageBox(path + " changed since it was opened. Overwrite it?",
                   ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES) {
      return;
    }
    options.expected.reset();
    savePhotoDatabase(photoList_, path, nullptr, options);
  }
  unsavedPhotos_ = false;
  // What is there now is what the window holds.
  FileFacts saved;
  openedPath_ = path;
  openedFile_ = readFileFacts(path, &saved) ? std::optional<FileFacts>(saved) : std::nullopt;
}

void CPhotoEditorDlg::OnDropFiles(const std::vector<std::string>& paths) {
  if (paths.size() != 1) {
    return;
  }
  const std::string& path = paths.front();
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".pdb") {
    if (mayDiscardUnsavedPhotos()) {
      openDatabaseFile(path);
    }
  } else if (GetDlgItem(IDC_ADD_IMAGE)->IsWindowEnabled()) {
    addImageFile(path);
  }
}
