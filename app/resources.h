// The program's resources: dialog templates, strings and the icon, with their ids.
#pragma once

#include <string>

#include "imaging/toolkit.h"
#include "ui/dialog_template.h"
#include "ui/geometry.h"

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_QUENDREL_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;

// The About item's command in the system menu. The platform keeps the low four bits of system
// commands for itself, so the item answers to every id from 16 to 31.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

// Controls of the main window.
inline constexpr int IDC_SAVE = 1;  // the OK command
inline constexpr int IDC_EXIT = 2;  // the Cancel command
inline constexpr int IDC_ADD_IMAGE = 3;
inline constexpr int IDC_OPEN_IMAGEDB = 4;
inline constexpr int IDC_DELETE_IMAGE = 5;
inline constexpr int IDC_REPLACE_IMAGE = 6;
inline constexpr int IDC_FINALIZE_IMAGE = 7;
inline constexpr int IDC_REMOVE_IMAGE = 8;
inline constexpr int IDC_SKIP_NEXT = 9;
inline constexpr int IDC_SKIP_REST = 10;
inline constexpr int IDC_FRAME_FACE = 11;
inline constexpr int IDC_PHOTO_LIST = 1003;
inline constexpr int IDC_PAN_HORIZONTAL = 1004;
inline constexpr int IDC_PAN_VERTICAL = 1005;
inline constexpr int IDC_ZOOM = 1006;
inline constexpr int IDC_PREVIEW = 1008;
inline constexpr int IDC_ZOOM_VALUE = 1009;
inline constexpr int IDC_PAN_HORIZONTAL_VALUE = 1010;
inline constexpr int IDC_PAN_VERTICAL_VALUE = 1011;
inline constexpr int IDC_ZOOM_LABEL = 1012;
inline constexpr int IDC_AS_ON_PHONE = 1013;
inline constexpr int IDC_WAITING_FILES = 1014;
inline constexpr int IDC_FACE_NOTE = 1015;
inline constexpr int IDC_STATIC = -1;

// The dialog template with this id; an empty template for an unknown id.
const ui::DialogTemplate& loadDialogTemplate(int id);

// The string with this id, or an empty string.
std::string loadString(int id);

// The icon with this id (32 × 32 and 16 × 16), or a null icon.
ui::Icon loadIconResource(int id);

// Makes the icons available to icon controls of the templates.
void installResources();

// The program's icon drawn at size × size pixels (32-bit with alpha; the same picture at every
// size): a phone in sixteen-colour tones whose screen shows a caller's portrait. For the window
// and for the icon files a desktop installs.
ToolkitBitmap drawIcon(int size);
