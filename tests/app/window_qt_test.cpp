// What only the Qt backend can show: the layout at other application fonts (on Windows the dialog
// font comes from the template and the system's DPI), and the About item in the window's context
// menu (on Windows it is in the title bar's system menu, which the window job under Wine opens).
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include "tests/app/window_fixture.h"
#include "tests/common/qt_input.h"
#include "ui/qt/widgets.h"

namespace {

using ui::qt::widget;
using window_tests::AboutSeen;
using window_tests::readAndCloseAbout;
using window_tests::Window;

// Layout at several font sizes: the preview frame holds 160 × 160 pixels and every caption fits.
class WindowAtFontSize : public ::testing::TestWithParam<int> {};

TEST_P(WindowAtFontSize, FrameHoldsThePreviewAndCaptionsFit) {
  const QFont saved = QApplication::font();
  QFont font = saved;
  font.setPixelSize(GetParam());
  QApplication::setFont(font);
  {
    CPhotoEditorDlg window;
    window.Create();
    const QRect frame = ui::qt::toQRect(window.GetDlgItem(IDC_PREVIEW)->GetWindowRect());
    EXPECT_GE(frame.width(), 160);
    EXPECT_GE(frame.height(), 160);
    // The pan bars sit beside the frame without covering the preview: the horizontal one right
    // against it, the vertical one a unit away.
    EXPECT_EQ(window.GetDlgItem(IDC_PAN_HORIZONTAL)->GetWindowRect().top(), frame.bottom() + 1);
    EXPECT_GT(window.GetDlgItem(IDC_PAN_VERTICAL)->GetWindowRect().left(), frame.right());

    const QFontMetrics metrics(widget(&window)->font());
    for (const auto& control : window.controls()) {
      auto* button = dynamic_cast<ui::PushButton*>(control.get());
      auto* text = dynamic_cast<ui::StaticText*>(control.get());
      if (button == nullptr && text == nullptr) {
        continue;
      }
      // A button's mnemonic ampersand is not shown.
      QString caption = QString::fromStdString(control->GetWindowText());
      if (button != nullptr) {
        caption.remove(QRegularExpression("&(?!&)"));
      }
      const ui::Rect rect = control->GetWindowRect();
      const int margin = button != nullptr ? 4 : 0;  // a button's bevel on each side
      EXPECT_GE(rect.width(), metrics.horizontalAdvance(caption) + 2 * margin)
          << caption.toStdString() << " at " << GetParam() << " px";
      EXPECT_GE(rect.height(), metrics.height()) << caption.toStdString();
    }
    EXPECT_TRUE(QRect(QPoint(0, 0), widget(&window)->size())
                    .contains(ui::qt::toQRect(window.GetDlgItem(IDC_PHOTO_LIST)->GetWindowRect())));
  }
  QApplication::setFont(saved);
}

INSTANTIATE_TEST_SUITE_P(Fonts, WindowAtFontSize, ::testing::Values(6, 11, 15, 24));

TEST_F(Window, AboutOpensFromTheContextMenu) {
  AboutSeen seen;
  testing_support::whenModalShown([&seen](QWidget* popup) {
    auto* menu = qobject_cast<QMenu*>(popup);
    ASSERT_NE(menu, nullptr) << "no context menu came up";
    QAction* about = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->data().toUInt() == IDM_ABOUTBOX) {
        about = action;
      }
    }
    ASSERT_NE(about, nullptr);
    readAndCloseAbout(seen);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(about).center());
  });
  const QPoint at = ui::qt::toQRect(frame()).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget(dlg.get())->mapToGlobal(at));
  QApplication::sendEvent(widget(dlg.get()), &event);
  QApplication::processEvents();
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.title, "About Quendrel");
}

}  // namespace
