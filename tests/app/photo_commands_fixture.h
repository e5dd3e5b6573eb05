// The fixture of the tests of the window's commands: the real window, shown, with its file
// dialogs and message boxes answered by a script, picture files made in a folder of its own, and
// the controls read back as the user sees them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/photo_editor_dlg.h"
#include "app/resources.h"
#include "tests/app/test_support.h"
#include "tests/common/temp_dir.h"

namespace window_tests {

class PhotoCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg = std::make_unique<CPhotoEditorDlg>();
    dlg->Create();
    dlg->ShowWindow(true);
  }
  void TearDown() override { dlg.reset(); }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  // A picture file of the format its name says: PNG, JPEG or GIF.
  std::string picture(const std::string& name, int width, int height) {
    const ToolkitBitmap bitmap = testing_support::positionPicture(width, height);
    const std::string file = path(name);
    if (name.ends_with(".jpg")) {
      testing_support::writeJpegFile(file, bitmap);
    } else if (name.ends_with(".gif")) {
      testing_support::writeGifFile(file, bitmap);
    } else {
      writePngFile(file, bitmap);
    }
    return file;
  }

  void press(int id) { testing_support::click(*dlg->GetDlgItem(id)); }

  // Releases the zoom slider at a position and sets both pan bars by their thumbs.
  void zoomAndPan(int zoom, int panX, int panY) {
    auto* slider = dlg->item<ui::Trackbar>(IDC_ZOOM);
    slider->SetPos(zoom);
    testing_support::click(*slider,
                           testing_support::partCentre(*slider, testing_support::BarPart::Thumb));
    dlg->OnHScroll(ui::SB_THUMBPOSITION, static_cast<unsigned>(panX),
                   dlg->item<ui::ScrollBar>(IDC_PAN_HORIZONTAL));
    dlg->OnVScroll(ui::SB_THUMBPOSITION, static_cast<unsigned>(panY),
                   dlg->item<ui::ScrollBar>(IDC_PAN_VERTICAL));
  }

  ui::ListView* list() const { return dlg->item<ui::ListView>(IDC_PHOTO_LIST); }

  // Add Image, Save, Replace Image and the list: all enabled (Ready) or all disabled (Editing).
  ::testing::AssertionResult commandsEnabled(bool enabled) const {
    for (int id : {IDC_ADD_IMAGE, IDC_SAVE, IDC_REPLACE_IMAGE, IDC_PHOTO_LIST}) {
      if (dlg->GetDlgItem(id)->IsWindowEnabled() != enabled) {
        return ::testing::AssertionFailure()
               << "control " << id << " is not " << (enabled ? "enabled" : "disabled");
      }
    }
    for (int id : {IDC_OPEN_IMAGEDB, IDC_EXIT, IDC_FINALIZE_IMAGE, IDC_ZOOM, IDC_PAN_HORIZONTAL,
                   IDC_PAN_VERTICAL}) {
      if (!dlg->GetDlgItem(id)->IsWindowEnabled()) {
        return ::testing::AssertionFailure() << "control " << id << " is disabled";
      }
    }
    return ::testing::AssertionSuccess();
  }

  void addImage(const std::string& file) {
    responder.files.push_back(file);
    press(IDC_ADD_IMAGE);
  }

  // Drops files on the window, as from a file manager.
  void dropFiles(const std::vector<std::string>& files) { testing_support::dropFiles(*dlg, files); }

  void select(const std::vector<int>& items) {
    for (int i = 0; i < list()->GetItemCount(); ++i) {
      list()->SetItemSelected(i, std::find(items.begin(), items.end(), i) != items.end());
    }
  }

  std::vector<std::string> itemTexts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < list()->GetItemCount(); ++i) {
      texts.push_back(list()->GetItemText(i, 0));
    }
    return texts;
  }

  std::vector<std::int32_t> photoIds() const {
    std::vector<std::int32_t> ids;
    for (const PhotoEntry& entry : dlg->photos()) {
      ids.push_back(entry.photoId);
    }
    return ids;
  }

  TempDir temp;
  std::filesystem::path dir = temp.path();
  testing_support::ScriptedResponder responder;
  std::unique_ptr<CPhotoEditorDlg> dlg;
};

}  // namespace window_tests
