// The main window: the preview with its zoom slider and pan scroll bars, the photo list and the
// command buttons.
#pragma once

#include <QIcon>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "imaging/toolkit.h"
#include "photodb/photo_list.h"
#include "ui/dialog.h"

class CPhotoEditorDlg : public ui::Dialog {
 public:
  explicit CPhotoEditorDlg(ui::Dialog* parent = nullptr);
  ~CPhotoEditorDlg() override;

  // Rebuilds workingImage from currentImage at the zoom position and places the crop origin
  // for the pan positions again. Does nothing without a current picture.
  void rescaleWorkingImage();
  // Refills previewImage with the 160 × 160 crop of workingImage at the current pan. Does
  // nothing without a current picture.
  void updatePreviewCrop();
  // Slider and scroll bars back to 0 with their ranges, crop origin 0, 0. Neither rescales nor
  // repaints.
  void resetZoomAndPan();
  // The list view with its one "Filename" column and no items.
  void resetPhotoListView();
  // Repaints the whole window before returning.
  void repaintWindow();

  // Event handlers.
  void OnSysCommand(unsigned id, long parameter);
  void OnPaint();
  QIcon OnQueryDragIcon();
  void OnHScroll(unsigned code, unsigned position, ui::Control* bar);
  void OnVScroll(unsigned code, unsigned position, ui::Control* bar);
  void OnZoomReleased(const ui::Notify& notify, long* result);
  void OnAddImage();
  void OnReplaceImage();
  void OnFinalizeImage();
  void OnListItemChanged(const ui::Notify& notify, long* result);
  void OnOpenImageDb();
  // Files dropped on the window: one image file is added as by Add Image (while Add Image is
  // enabled), a .pdb file is opened as by Open ImageDB.
  void OnDropFiles(const std::vector<std::string>& paths) override;

  // The picture of the entry at position (0 = first), or null past the end.
  ToolkitBitmap* imageAtIndex(int position) const;
  // Destroys every photo and the working and preview pictures; the list view is left alone.
  void clearPhotoList();
  // Enables or disables Add Image, Save, Replace Image and the photo list.
  void enablePhotoCommands(bool enabled);
  // Asks for an image file; nothing when the user cancels.
  std::optional<std::string> chooseImageFile();
  // Adds the picture of an image file as a new photo, as Add Image does after its dialog.
  void addImageFile(const std::string& path);
  // Replaces the photos with those of a database file, as Open ImageDB does after its dialog.
  void openDatabaseFile(const std::string& path);
  // Whether a photo was added, replaced or finalized since the last open or save.
  bool hasUnsavedPhotos() const { return unsavedPhotos_; }

  // Origin of the crop from a pan position.
  void cropXFromScroll(int position);
  void cropYFromScroll(int position);
  // Move the crop origin by step pixels; return the pan position that corresponds to the new
  // origin. The right and down steps return -1, moving nothing, when the origin is already at
  // the end.
  int stepCropLeft(int step);
  int stepCropRight(int step);
  int stepCropUp(int step);
  int stepCropDown(int step);

  int cropY = 0;  // vertical pan origin in workingImage, where vertical steps start
  int cropX = 0;  // left edge of the crop in workingImage
  int vScrollPos = 0;
  int hScrollPos = 0;
  int zoomPos = 0;
  int nextPhotoId = 2000;  // the last photo id handed out
  PhotoList photoList;     // the photos being edited, in list view order
  // The picture of the photo being edited; not owned here.
  ToolkitBitmap* currentImage = nullptr;
  // currentImage at 32 bits per pixel, scaled for the zoom.
  std::unique_ptr<ToolkitBitmap> workingImage;
  // The 160 × 160 crop of workingImage that the preview shows.
  std::unique_ptr<ToolkitBitmap> previewImage;
  QIcon windowIcon;

 protected:
  std::span<const ui::MessageEntry> GetMessageMap() const override;
  void DoDataExchange(ui::DataExchange& exchange) override;
  bool OnInitDialog() override;
  // The Save command; Enter and the Save button arrive here. The window stays open.
  void OnOK() override;
  // Exit, Escape and the close box: the program ends, after asking when photos are unsaved.
  void OnCancel() override;

 private:
  bool haveAllPictures() const;
  // Rescales to the slider's position; a zoom too large for memory is reported and undone.
  void applyZoomFromSlider();
  // True when nothing is unsaved or the user agrees to lose it.
  bool mayDiscardUnsavedPhotos();
  // Makes picture current and builds its working and preview pictures at the zoom and pan the
  // controls show. On a toolkit failure everything is put back as it was and the failure passes
  // on.
  void showPicture(ToolkitBitmap* picture);
  // showPicture after resetZoomAndPan; on a toolkit failure the slider and pan bars go back to
  // where they were, the failure is reported and the answer is false.
  bool showAtZoomZero(ToolkitBitmap* picture);
  // The picture of an image file, decoded and enlarged when small; null, after the message, when
  // it is no picture the toolkit can read.
  std::unique_ptr<ToolkitBitmap> readImageFile(const std::string& path);
  void reportInvalidImage(const std::string& path);
  // A toolkit failure (memory exhausted) while a command prepared a picture.
  void reportToolkitFailure(const PLTextException& failure);
  // An exact 32-bit copy of currentImage, for the zoom to resize.
  void copyCurrentAt32(ToolkitBitmap& into);

  // A large photo below 32 bits is converted once, not on every zoom. The copy is used again
  // only while currentImage is the same object with the same buffer, size, depth and sampled
  // rows; the photo commands replace a picture's buffer whenever they change it.
  struct CurrentAt32 {
    const ToolkitBitmap* source = nullptr;
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::uint64_t fingerprint = 0;
    ToolkitBitmap copy;
  };
  CurrentAt32 currentAt32_;
  bool unsavedPhotos_ = false;
};
