// The window tests on the Win32 backend: the common controls are registered first and the
// display's scale taken, as the program does at its start. Windows need a display: under Wine,
// an X server.
#include <gtest/gtest.h>

#include "ui/win32/dpi.h"

int main(int argc, char** argv) {
  ui::win32::useDisplayScale();
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
