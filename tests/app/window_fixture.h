// The window tests' fixture: the real window, shown, with a Save handler that counts, its
// controls by name, and a check of what the preview shows; and a reader of the About box.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/photo_editor_dlg.h"
#include "app/resources.h"
#include "tests/app/test_support.h"

namespace window_tests {

// The window with a Save handler that counts, so that tests see the OK command arrive.
class CountingDlg : public CPhotoEditorDlg {
 public:
  int saves = 0;

 protected:
  void OnOK() override {
    ++saves;
    CPhotoEditorDlg::OnOK();
  }
};

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg = std::make_unique<CountingDlg>();
    dlg->Create();
    dlg->ShowWindow(true);
  }

  // Makes a picture of this size the current one, as a photo command would.
  void showPicture(int width, int height) {
    picture = testing_support::positionPicture(width, height);
    dlg->editor().edit(picture, 0, 0, 0);
    dlg->repaintWindow();
  }

  // Whether the preview is the 160 × 160 part of the working picture at (left, top).
  ::testing::AssertionResult previewShows(int left, int top) const {
    const ToolkitBitmap& preview = dlg->editor().preview();
    const ToolkitBitmap& working = dlg->editor().working();
    if (bitmapSize(preview) != BitmapSize{160, 160} || preview.bitsPerPixel() != 32) {
      return ::testing::AssertionFailure() << "preview is " << preview.width() << "x"
                                           << preview.height() << "@" << preview.bitsPerPixel();
    }
    for (int y = 0; y < 160; ++y) {
      if (std::memcmp(preview.row(y), working.row(top + y) + 4 * left, 160 * 4) != 0) {
        return ::testing::AssertionFailure()
               << "row " << y << " is not working row " << top + y << " from column " << left;
      }
    }
    return ::testing::AssertionSuccess();
  }

  ui::ScrollBar* horizontal() const { return dlg->item<ui::ScrollBar>(IDC_PAN_HORIZONTAL); }
  ui::ScrollBar* vertical() const { return dlg->item<ui::ScrollBar>(IDC_PAN_VERTICAL); }
  ui::Trackbar* zoom() const { return dlg->item<ui::Trackbar>(IDC_ZOOM); }
  ui::ListView* list() const { return dlg->item<ui::ListView>(IDC_PHOTO_LIST); }
  ui::Rect frame() const { return dlg->GetDlgItem(IDC_PREVIEW)->GetWindowRect(); }

  // Lets go of the zoom slider where it is, as after a keyboard move.
  void releaseZoom() {
    testing_support::click(*zoom(),
                           testing_support::partCentre(*zoom(), testing_support::BarPart::Thumb));
  }

  ToolkitBitmap picture;
  // Message boxes and file dialogs of the commands are answered here, never shown.
  testing_support::ScriptedResponder responder;
  std::unique_ptr<CountingDlg> dlg;
};

struct AboutSeen {
  bool shown = false;
  std::string title;
  std::string text;
  bool okIsDefault = false;
};

// Reads the About box once it is up and closes it with its OK button.
inline void readAndCloseAbout(AboutSeen& seen) {
  testing_support::whenModalShown([&seen](ui::Dialog* about) {
    if (about == nullptr) {
      return;
    }
    seen.shown = true;
    seen.title = about->GetWindowText();
    for (const auto& control : about->controls()) {
      if (dynamic_cast<ui::StaticText*>(control.get()) != nullptr) {
        seen.text = control->GetWindowText();
      }
    }
    auto* ok = about->item<ui::PushButton>(ui::IDOK);
    seen.okIsDefault = ok != nullptr && ok->IsDefault();
    if (ok != nullptr) {
      testing_support::click(*ok, testing_support::Point{5, 5});
    }
  });
}

}  // namespace window_tests
