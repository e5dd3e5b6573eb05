// The pixel step that starts every photo: an image file read into the picture the editor and the
// command-line crop both begin from, or straight into the crop the command-line tool stores.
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

// The crop PhotoEditor::finalCrop makes at a zoom and pan positions of the picture
// decodeAndEnlarge gives, with the same bytes, checks and failures. A JPEG that needs no
// enlarging, stored upright or turned a quarter, goes from the decoder's rows straight into the
// resize, which makes only the crop: the full-size picture is never held. Any other file is
// decoded whole and cropped.
void decodeFinalCrop(const std::string& path, int zoom, int panX, int panY, ToolkitBitmap& crop,
                     const PictureSizeCheck& alsoCheck = {});
