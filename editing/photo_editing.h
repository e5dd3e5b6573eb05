// The pixel step that starts every photo: an image file read into the picture the editor and the
// command-line crop both begin from.
#pragma once

#include <string>

#include "imaging/toolkit.h"

// Decodes the image file at path into picture at 32 bits per pixel, flattens a transparent
// picture onto white (flattenOntoWhite) and enlarges it to enlargedSize. A picture that fails
// fitsEveryZoom is refused as soon as its size is read, before its pixels are allocated; one that
// passes is then handed to alsoCheck, when given, which may refuse it too (or wait for memory).
// Throws PLTextException.
void decodeAndEnlarge(const std::string& path, ToolkitBitmap& picture,
                      const PictureSizeCheck& alsoCheck = {});
