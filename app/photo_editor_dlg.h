// The main window: the preview with its zoom slider and pan scroll bars, the photo list and the
// command buttons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editing/face_framing.h"
#include "editing/photo_editor.h"
#include "imaging/toolkit.h"
#include "photodb/photo_list.h"
#include "session/file_queue.h"
#include "session/photo_session.h"
#include "ui/dialog.h"
#include "ui/geometry.h"

// Each row of the photo list shows the photo's picture this many pixels square, and its number
// in a column this wide.
inline constexpr int kListImageSide = 32;
inline constexpr int kNumberColumnWidth = 60;
// After an open, this many rows get their pictures at once, more than a screen shows; the rest
// get theirs from the event loop, this many at a time, so that a list of thousands of photos
// shows at once and the window answers while the pictures fill in.
inline constexpr std::size_t kRowsPicturedAtOnce = 64;
inline constexpr std::size_t kRowsPicturedPerCall = 200;

class CPhotoEditorDlg : public ui::Dialog {
 public:
  explicit CPhotoEditorDlg(ui::Dialog* parent = nullptr);
  ~CPhotoEditorDlg() override;

  // The photos, the photo being edited and the rules they follow.
  const PhotoSession& session() const { return session_; }
  // The photo being edited, with its zoom, pan, working and preview pictures.
  const PhotoEditor& editor() const { return session_.editor(); }
  // The editor, to preview a picture of the caller's own (benchmarks, tests of the painting).
  PhotoEditor& editor() { return session_.editorOfOwnPicture(); }
  // Slider and scroll bars back to 0 with their ranges, crop origin 0, 0. Neither rescales nor
  // repaints.
  void resetZoomAndPan();
  // The list view with its "Filename" and "Number" columns and no items.
  void resetPhotoListView();
  // Repaints the whole window before returning.
  void repaintWindow();

  // Event handlers.
  void OnSysCommand(unsigned id, long parameter);
  void OnPaint();
  ui::Icon OnQueryDragIcon();
  void OnHScroll(unsigned code, unsigned position, ui::Control* bar);
  void OnVScroll(unsigned code, unsigned position, ui::Control* bar);
  void OnZoomReleased(const ui::Notify& notify, long* result);
  void OnAddImage();
  void OnReplaceImage();
  void OnFinalizeImage();
  void OnListItemChanged(const ui::Notify& notify, long* result);
  // Removes the selected photos after asking; the others keep their numbers.
  void OnRemoveImage();
  // The Delete key on the list removes as the Remove Image button does.
  void OnListKeyDown(const ui::Notify& notify, long* result);
  // The "As on the phone" box: the preview shows the crop in the phone's colours or in full.
  void OnAsOnPhone();
  // Keys on the preview: the arrows pan by a line step, Page Up and Page Down by a page down or
  // up (across with Ctrl), Home and End to the left and right end (top and bottom with Ctrl), +
  // and - move the zoom slider by its line step and zoom at once.
  bool OnPreviewKeyDown(unsigned key, unsigned modifiers);
  void OnOpenImageDb();
  // Files dropped on the window (and those named on the command line): a .pdb file is opened as
  // by Open ImageDB, then the images join the files waiting to be added, of which one is added
  // at once when no photo is being edited.
  void OnDropFiles(const std::vector<std::string>& paths) override;
  // The buttons that drop the next waiting file, or all of them.
  void OnSkipNext();
  void OnSkipRest();
  // Frame Face: frames the photo being edited on its largest face, and at each press after on the
  // next face by size, round them. The faces are found once per picture, on a worker thread.
  void OnFrameFace();
  // Whether faces are being looked for, also for a picture no longer edited; each search's answer
  // reaches the window through its event loop.
  bool lookingForFaces() const;

  // Enables or disables Add Image, Save, Replace Image and the photo list, and Remove Image with
  // them while photos are selected.
  void enablePhotoCommands(bool enabled);
  // Asks for an image file; nothing when the user cancels.
  std::optional<std::string> chooseImageFile();
  // Adds the picture of an image file as a new photo, as Add Image does after its dialog.
  void addImageFile(const std::string& path);
  // Adds a decoded picture as a new photo, its row named name, and starts editing it; a picture
  // too large to show is reported (as the file name) and not added.
  void addPicture(std::unique_ptr<ToolkitBitmap> picture, const std::string& name);
  // Replaces the photos with those of a database file, as Open ImageDB does after its dialog;
  // false, after saying why, when the file gives no photos.
  bool openDatabaseFile(const std::string& path);
  // Replaces the photos with a list opened from the database at path, the rows showing the
  // photos themselves; photos whose records are damaged are marked in their rows and named in one
  // message. False, with everything as it was, when the list is empty or its first photo cannot
  // be shown.
  bool showOpenedPhotos(PhotoList opened, const std::string& path);
  // The files waiting to be added, first first.
  const FileQueue& waitingFiles() const { return waitingFiles_; }
  // Whether a photo was added, replaced, framed anew or removed since the last open or save.
  bool hasUnsavedPhotos() const { return session_.unsaved(); }
  // Whether rows of the database last opened still wait for their pictures.
  bool rowPicturesPending() const { return nextPendingRow_ < pendingRowPictures_.size(); }

  // The photos being edited, in list view order.
  const PhotoList& photos() const { return session_.photos(); }
  // The last photo number handed out; the next new photo gets the one after it.
  int lastPhotoId() const { return session_.nextNumber() - 1; }

  ui::Icon windowIcon;

 protected:
  std::span<const ui::MessageEntry> GetMessageMap() const override;
  void DoDataExchange(ui::DataExchange& exchange) override;
  bool OnInitDialog() override;
  // The Save command; Enter and the Save button arrive here. The window stays open.
  void OnOK() override;
  // Exit, Escape and the close box: the program ends, after asking when photos are unsaved.
  void OnCancel() override;

 private:
  // Rescales to the slider's position; a zoom too large for memory is reported and undone.
  void applyZoomFromSlider();
  // The texts beside the slider and the scroll bars, saying the position each shows.
  void showZoomValue(int zoom);
  void showPanValue(bool horizontal, int position);
  // True when nothing is unsaved or the user agrees to lose it.
  bool mayDiscardUnsavedPhotos();
  // True when one more photo can be numbered; otherwise says why.
  bool roomForAnotherPhoto();
  // Sorts files given together: opens the database among them, then queues the images.
  void takeFiles(const std::vector<std::string>& paths);
  // While no photo is being edited, adds the first waiting file that is a picture.
  void addNextWaitingFile();
  // The count of waiting files and the skip buttons follow the queue.
  void showWaitingFiles();
  // "Img 3" or "Img 3 (damaged)": the row of an opened photo.
  static std::string openedRowText(int position, const PhotoEntry& entry);
  // One message naming the damaged photos of an opened database and what is wrong with each.
  void reportDamagedPhotos(const std::string& path);
  // Why a database file gave no photos, as a message.
  void reportOpenFailure(const std::string& path, const SessionError& failure);
  // The rows of the photos just opened from path, with thumbnails where given (none: the photos
  // themselves), and the message naming the damaged ones. Rows past the first kRowsPicturedAtOnce
  // show their thumbnails once the event loop gets to them.
  void showOpenedRows(const std::string& path,
                      std::vector<std::optional<ToolkitBitmap>> thumbnails);
  // Shows the next count pending row pictures.
  void showPendingRowPictures(std::size_t count);
  // Has the event loop show the pending row pictures, a batch at a time.
  void postRowPictures();
  // The picture of an image file, decoded and enlarged when small; null, after the message, when
  // it is no picture the toolkit can read.
  std::unique_ptr<ToolkitBitmap> readImageFile(const std::string& path);
  // "File doesn't seem to be a valid image" and the path; for a picture refused for its size or
  // for want of memory, the toolkit's reason on a line of its own, since such a file is valid;
  // "I cannot read" the path and the reason when the format's library is not installed.
  void reportInvalidImage(const std::string& path, const SessionError& failure);
  // A toolkit failure (memory exhausted) while a command prepared a picture.
  void reportToolkitFailure(const SessionError& failure);
  // The number and the picture of the row at position; a picture still pending for it is dropped.
  void showListRow(int position, const PhotoEntry& entry, const ToolkitBitmap& picture);
  void showRowNumber(int position, const PhotoEntry& entry);
  // The list row of the photo just finalized shows its new picture.
  void showFinalizedRow();
  // Remove Image is enabled in the Ready state while at least one photo is selected.
  void enableRemoveImage();
  // The scroll bars and the editor after a scroll code on one axis.
  void panByScrollCode(PanAxis axis, unsigned code, unsigned position);
  // Saves the photos to path. Over the database that was opened (or last saved) and has changed
  // since, asks first; No saves nothing. Throws SessionError as the save does.
  void saveDatabaseFile(const std::string& path);

  // The faces found for the picture being edited drop, a search under way loses its answer, the
  // note goes, and Frame Face is enabled while a photo is being edited. For each change of the
  // photo being edited or of its picture.
  void forgetFaces();
  // The answer of the search for the picture of generation: framings largest face first, or why
  // the search failed.
  void takeFoundFaces(unsigned generation, std::vector<Framing> framings,
                      const std::string& failure);
  // Moves the slider, the scroll bars and the preview to the next face's framing.
  void frameNextFace();
  // The note under Frame Face; empty hides it.
  void showFaceNote(const std::string& text);

  PhotoSession session_;
  FileQueue waitingFiles_;
  struct FaceSearch;
  std::unique_ptr<FaceSearch> faces_;
  // The thumbnails rows of the opened database still wait for, by row; those before
  // nextPendingRow_ are shown, and an empty one is shown otherwise or has none.
  std::vector<std::optional<ToolkitBitmap>> pendingRowPictures_;
  std::size_t nextPendingRow_ = 0;
  bool rowPicturesPosted_ = false;
};
