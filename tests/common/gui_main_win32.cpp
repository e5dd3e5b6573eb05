// The window tests on the Win32 backend: the common controls are registered first, as the program
// does at its start. Windows need a display: under Wine, an X server.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

int main(int argc, char** argv) {
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
