// Snapshot-like photos made at test time from dlib's example faces, for the tests and the bench.
#include "tests/faces/face_snapshots.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <dlib/data_io.h>
#include <dlib/image_io.h>

#include "editing/face_framing.h"
#include "editing/photo_geometry.h"

#ifndef QUENDREL_DLIB_DATA_DIR
#error "QUENDREL_DLIB_DATA_DIR names the folder made by scripts/dlib-data"
#endif

namespace {

// The room behind every snapshot: a video frame in which nobody stands.
constexpr const char* kBackdrop = "frame_000100.jpg";

// One hand-made box and the picture it belongs to. A group picture gives several entries with the
// same file, and that is how makeSnapshot finds the neighbours of the face it takes.
struct Labelled {
  std::string file;
  dlib::rectangle box;
};

// Reads both metadata lists afresh on each call and flattens them to one entry per box, training
// faces before testing faces. allSnapshotRecipes keeps this order, and makeSnapshot takes the
// first match in it.
std::vector<Labelled> labelledFaces() {
  std::vector<Labelled> faces;
  for (const char* list : {"training.xml", "testing.xml"}) {
    dlib::image_dataset_metadata::dataset data;
    dlib::image_dataset_metadata::load_image_dataset_metadata(data,
                                                              dlibDataFolder() + "/faces/" + list);
    for (const auto& image : data.images) {
      for (const auto& box : image.boxes) {
        faces.push_back({image.filename, box.rect});
      }
    }
  }
  return faces;
}

// Pictures come out at 32 bits, which paste and storedPixels rely on when they step four bytes per
// pixel.
ToolkitBitmap decoded(const std::string& path) {
  ToolkitBitmap picture;
  decodeImageFileAt32(path, picture, {});
  return picture;
}

// Copies source onto target with source's top-left corner at (left, top); what falls outside
// target is left out.
void paste(const ToolkitBitmap& source, ToolkitBitmap& target, int left, int top) {
  // With a negative top the first -top rows of source are skipped: at top = -20, row 20 lands on
  // target row 0.
  for (int y = std::max(0, -top); y < source.height() && top + y < target.height(); ++y) {
    const int from = std::max(0, -left);
    // Both ends are columns of source. A source 300 wide pasted at left = 1000 on a target 1200
    // wide stops at column 200; when it lies wholly outside, to is not above from and the row is
    // skipped.
    const int to = std::min(source.width(), target.width() - left);
    if (to > from) {
      std::copy(source.row(y) + from * 4, source.row(y) + to * 4,
                target.row(top + y) + (left + from) * 4);
    }
  }
}

// The pixels as a file with EXIF orientation `orientation` stores them, as dlib's RGB image:
// turned so that a viewer applying the orientation shows upright again.
dlib::matrix<dlib::rgb_pixel> storedPixels(const ToolkitBitmap& upright, int orientation) {
  const int w = upright.width();
  const int h = upright.height();
  const bool sideways = orientation == 6 || orientation == 8;
  // dlib matrices take rows first. A 900 x 1200 upright picture with orientation 6 or 8 is stored
  // as 900 rows of 1200 pixels.
  dlib::matrix<dlib::rgb_pixel> stored(sideways ? w : h, sideways ? h : w);
  for (long sy = 0; sy < stored.nr(); ++sy) {
    for (long sx = 0; sx < stored.nc(); ++sx) {
      // The loop walks the stored pixels and looks up the upright pixel for each, so no stored
      // pixel is left unset. Orientation 1 keeps the coordinates as they are.
      long ux = sx;
      long uy = sy;
      if (orientation == 6) {
        // Stored rows run from the upright right edge to the left: at w = 900, stored (0, 0) is
        // upright column 899, row 0, the top right corner.
        ux = w - 1 - sy;
        uy = sx;
      } else if (orientation == 8) {
        ux = sy;
        uy = h - 1 - sx;
      } else if (orientation == 3) {
        ux = w - 1 - sx;
        uy = h - 1 - sy;
      }
      const std::uint8_t* p = upright.row(static_cast<int>(uy)) + ux * 4;
      // The bitmap holds blue, green, red in that order, while rgb_pixel takes red first.
      stored(sy, sx) = dlib::rgb_pixel(p[2], p[1], p[0]);
    }
  }
  return stored;
}

// An APP1 segment holding a little-endian EXIF block with the one Orientation tag.
std::string exifOrientationSegment(int orientation) {
  const unsigned char tiff[] = {'I',
                                'I',
                                42,
                                0,
                                8,
                                0,
                                0,
                                0,  // header, IFD0 at 8
                                1,
                                0,  // one entry
                                0x12,
                                0x01,
                                3,
                                0,
                                1,
                                0,
                                0,
                                0,  // Orientation, SHORT, 1 value
                                static_cast<unsigned char>(orientation),
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0};  // no next IFD
  // The length counts its own two bytes, the six of the Exif mark and the 26 of the TIFF block, 34
  // in all, but not the two marker bytes. It is written high byte first, unlike the little-endian
  // block it precedes.
  const std::size_t length = 2 + 6 + sizeof(tiff);
  std::string segment = {'\xFF',
                         '\xE1',
                         static_cast<char>(length >> 8),
                         static_cast<char>(length & 0xFF),
                         'E',
                         'x',
                         'i',
                         'f',
                         0,
                         0};
  // The explicit size is needed because the block contains zero bytes, at which a plain C string
  // would end.
  segment.append(reinterpret_cast<const char*>(tiff), sizeof(tiff));
  return segment;
}

void saveJpeg(const ToolkitBitmap& upright, int orientation, const std::string& path) {
  dlib::save_jpeg(storedPixels(upright, orientation), path, 92);
  // An upright picture needs no tag, so the file stays as dlib wrote it.
  if (orientation == 1) {
    return;
  }
  // The segment goes near the front, so the whole file is read into memory and written again with
  // the later bytes moved along.
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  bytes.insert(2, exifOrientationSegment(orientation));  // right after the start marker
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// part cut back so that it no longer holds the neighbour's face, on the side where it lies.
dlib::rectangle withoutNeighbour(dlib::rectangle part, const dlib::rectangle& face,
                                 const dlib::rectangle& neighbour) {
  // Only neighbours that reach into part cost it anything.
  if (part.intersect(neighbour).is_empty()) {
    return part;
  }
  // Rows are tried before columns, so a neighbour lying diagonally is cut off by height. Edges are
  // inclusive, hence the 1: a neighbour starting at row 240 leaves 239 as the last row. Each cut
  // falls outside face, which stays whole. A neighbour overlapping face both ways matches no
  // branch and part is returned uncut.
  if (neighbour.top() > face.bottom()) {
    part.bottom() = neighbour.top() - 1;
  } else if (neighbour.bottom() < face.top()) {
    part.top() = neighbour.bottom() + 1;
  } else if (neighbour.left() > face.right()) {
    part.right() = neighbour.left() - 1;
  } else if (neighbour.right() < face.left()) {
    part.left() = neighbour.right() + 1;
  }
  return part;
}

// The requested sides are passed on as they are, without regard to the frame's own proportions.
ToolkitBitmap backdrop(const std::string& frame, int width, int height) {
  ToolkitBitmap room = decoded(dlibDataFolder() + "/video_frames/" + frame);
  resizeBitmap(room, width, height);
  return room;
}

}  // namespace

std::string dlibDataFolder() {
  return QUENDREL_DLIB_DATA_DIR;
}

FaceBox makeSnapshot(const SnapshotRecipe& recipe, const std::string& path) {
  const std::vector<Labelled> faces = labelledFaces();
  // The file and the box's top left corner identify a face; its size is not compared.
  const auto found = std::find_if(faces.begin(), faces.end(), [&](const Labelled& face) {
    return face.file == recipe.source && face.box.left() == recipe.faceLeft &&
           face.box.top() == recipe.faceTop;
  });
  if (found == faces.end()) {
    throw std::runtime_error(recipe.name + ": no labelled face at that place");
  }
  const ToolkitBitmap source = decoded(dlibDataFolder() + "/faces/" + recipe.source);
  const dlib::rectangle& face = found->box;
  const long fw = face.width();
  const long fh = face.height();
  // The head and a little of the shoulders, narrow enough to leave the neighbours out of a group.
  dlib::rectangle part(std::max(0L, face.left() - fw * 35 / 100),
                       std::max(0L, face.top() - fh * 60 / 100),
                       std::min<long>(source.width(), face.right() + 1 + fw * 35 / 100) - 1,
                       std::min<long>(source.height(), face.bottom() + 1 + fh * 180 / 100) - 1);
  // The cuts add up, each neighbour being tested against the part left by the ones before. The
  // face itself is skipped by comparing boxes.
  for (const Labelled& other : faces) {
    if (other.file == recipe.source && other.box != face) {
      part = withoutNeighbour(part, face, other.box);
    }
  }
  const int left = static_cast<int>(part.left());
  const int top = static_cast<int>(part.top());
  // The rectangle's right and bottom are inclusive; adding 1 makes right - left and bottom - top
  // the pixel counts used below.
  const int right = static_cast<int>(part.right() + 1);
  const int bottom = static_cast<int>(part.bottom() + 1);
  ToolkitBitmap head;
  cropBitmapInto(source, head, left, top, right, bottom);

  // A face 60 pixels wide that should take 0.2 of a 1200-pixel snapshot is enlarged 240 / 60 = 4
  // times.
  const double scale = recipe.faceShare * recipe.width / fw;
  resizeBitmap(head, std::max(1, static_cast<int>(std::lround(head.width() * scale))),
               std::max(1, static_cast<int>(std::lround(head.height() * scale))));
  // The scale is measured again because the sides were rounded: 101 pixels at 1.5 become 152, a
  // scale of about 1.505. The returned box follows the pixels really drawn.
  const double sx = static_cast<double>(head.width()) / (right - left);
  const double sy = static_cast<double>(head.height()) / (bottom - top);
  const double faceX = (face.left() - left) * sx;
  const double faceY = (face.top() - top) * sy;
  // Moves from the wanted face centre back to the head's left edge. With centreX 0.3 of 1200, a
  // face 240 wide and 84 pixels of margin before it, that is 360 - 84 - 120 = 156. The result may
  // be negative, which paste allows for.
  const int atX =
      static_cast<int>(std::lround(recipe.centreX * recipe.width - faceX - fw * sx / 2));
  const int atY =
      static_cast<int>(std::lround(recipe.centreY * recipe.height - faceY - fh * sy / 2));

  ToolkitBitmap snapshot = backdrop(kBackdrop, recipe.width, recipe.height);
  paste(head, snapshot, atX, atY);
  // The turn is applied only on saving, so the box returned below stays in upright coordinates.
  saveJpeg(snapshot, recipe.orientation, path);
  return {static_cast<int>(std::lround(atX + faceX)), static_cast<int>(std::lround(atY + faceY)),
          static_cast<int>(std::lround(fw * sx)), static_cast<int>(std::lround(fh * sy))};
}

void makeEmptyPicture(const EmptyRecipe& recipe, const std::string& path) {
  saveJpeg(backdrop(recipe.frame, recipe.width, recipe.height), 1, path);
}

std::vector<SnapshotRecipe> allSnapshotRecipes(int width, int height) {
  // The three tables are indexed differently: places by the round within a face, orientations by
  // the running count n, shares by both.
  const double shares[] = {1.0 / 7, 0.22, 1.0 / 3};
  const double places[][2] = {{0.3, 0.35}, {0.62, 0.4}, {0.5, 0.3}};
  const int orientations[] = {1, 6, 1, 8, 1, 3};
  std::vector<SnapshotRecipe> recipes;
  int n = 0;
  for (const Labelled& face : labelledFaces()) {
    // Skipped faces do not advance n, so the orientations cycle over the kept faces only.
    if (face.box.width() < 60) {
      continue;  // too few pixels to stand for a caller's photo
    }
    for (int i = 0; i < 3; ++i, ++n) {
      SnapshotRecipe recipe;
      recipe.name = face.file + "@" + std::to_string(face.box.left()) + "," +
                    std::to_string(face.box.top()) + "#" + std::to_string(i);
      recipe.source = face.file;
      // These two must be copied exactly, as makeSnapshot looks the face up by them.
      recipe.faceLeft = static_cast<int>(face.box.left());
      recipe.faceTop = static_cast<int>(face.box.top());
      recipe.width = width;
      recipe.height = height;
      // n is a multiple of 3 plus i, so the index runs 0, 2, 1 for each face: 1/7, 1/3, then 0.22
      // of the width.
      recipe.faceShare = shares[(n + i) % 3];
      recipe.centreX = places[i][0];
      recipe.centreY = places[i][1];
      // Kept faces alternate between 1, 6, 1 and 8, 1, 3, so half of the snapshots carry no turn.
      recipe.orientation = orientations[n % 6];
      recipes.push_back(recipe);
    }
  }
  return recipes;
}

SquareFit fitInSquare(BitmapSize picture, const Framing& framing, const FaceBox& face) {
  // Follows the framing's own steps, enlarging and then zooming, to get the size in which the pan
  // and the square are measured.
  const BitmapSize enlarged = enlargedSize(picture);
  const BitmapSize working = workingSizeForZoom(enlarged, framing.zoom);
  const int originX = clampCropOrigin(cropOriginForPan(working.width, framing.panX), working.width);
  const int originY = cropOriginForPan(working.height, framing.panY);
  // The square in the picture's own pixels.
  const double perPixelX = static_cast<double>(working.width) / picture.width;
  // Kept apart from the horizontal scale because the two can differ slightly once the working
  // sides are rounded.
  const double perPixelY = static_cast<double>(working.height) / picture.height;
  const double left = originX / perPixelX;
  const double top = originY / perPixelY;
  const double right = (originX + kPhotoSide) / perPixelX;
  const double bottom = (originY + kPhotoSide) / perPixelY;
  // Zero when the square and the face do not meet, so two negative lengths cannot multiply into a
  // positive area.
  const double overlapW =
      std::max(0.0, std::min(right, face.x + face.width * 1.0) - std::max(left, face.x * 1.0));
  const double overlapH =
      std::max(0.0, std::min(bottom, face.y + face.height * 1.0) - std::max(top, face.y * 1.0));
  SquareFit fit;
  // This is a share of area: a face with 0.9 of its width and 0.9 of its height in the square
  // gives 0.81. The face must have non-zero sides.
  fit.inside = overlapW * overlapH / (static_cast<double>(face.width) * face.height);
  // Uses the full face width even when part of it lies outside. A 240-pixel face in a square
  // covering 480 picture pixels gives 0.5.
  fit.fill = face.width / (right - left);
  return fit;
}
