// The Win32 backend at the display's scale. The layer speaks in pixels of a 96 dpi display; a
// dialog keeps the dots per inch of the monitor it is on (from its creation, and again from each
// WM_DPICHANGED when it moves to another monitor or the user changes the scale) and the backend
// turns the layer's pixels into the device's with it: the controls' places, the list's columns
// and pictures, and what device contexts paint. Only ui/win32/ includes this.
#pragma once

#include "ui/display_scale.h"
#include "ui/win32/native.h"

namespace ui::win32 {

// Asks Windows for per-monitor scaling (version 2 where there is one): the program's manifest
// asks for it too, but a system that reads no manifest entry for it, or a program started
// without the manifest (a test), is asked here. Call before the first window is made.
void useDisplayScale();

// The window's outer size for a client area of this size, with the frame Windows draws at dpi.
SIZE outerSize(HWND window, int clientWidth, int clientHeight, int dpi);

// Leaves a change of dpi to the layer (NativeDialog::changeDpi and layOut), which places the
// controls by its own units: where Windows would scale a dialog by itself, it is asked not to.
void layOutOnDpiChangesOurselves(HWND dialog);

// The dots per inch of the monitor the window is on, as a program aware of it sees them.
int windowDpi(HWND window);

// The scale a control or dialog is drawn at now.
DisplayScale scaleOf(const Dialog& dialog);
DisplayScale scaleOf(const Control& control);

// A rectangle of device pixels in layer pixels, each edge to the nearest, so that rectangles
// that touch on the device touch in the layer too.
Rect toLayer(const RECT& device, DisplayScale scale);

// The dialog font (MS Shell Dlg 8 pt) as Windows makes it for a dialog template at this dpi.
HFONT dialogFontAt(HFONT font, int fromDpi, int toDpi);

// The list view's pictures made again at the list's present scale, in the same order, so that
// the items keep their image numbers. They are made from the pictures as the list showed them:
// after a move to a larger scale they are enlarged, until the rows are shown again.
void rebuildListImages(ListView& list);

}  // namespace ui::win32
