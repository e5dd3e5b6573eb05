// quendrel-cli's --frame option and frame command: where each photo's square starts.
#include "cli/frame_command.h"

#include <cstdio>
#include <vector>

#include "cli/input_copy.h"
#include "cli/json_text.h"
#include "editing/photo_geometry.h"
#include "session/face_search.h"

namespace {

// The two starts without a face: the tool's own (zoom 0, centred) and the window's (top-left).
constexpr Framing kCentreStart{0, kMaxPanPosition / 2, kMaxPanPosition / 2};
constexpr Framing kTopLeftStart{0, 0, 0};

// The framing of a picture on its largest face, or the centre start when it has none.
FaceFraming frameOnFace(const ToolkitBitmap& enlarged, BitmapSize upright) {
  // With no face the result still holds a usable framing, the centre start, and only its face is
  // empty, so callers can take the framing without a check.
  return findLargestFaceFraming(enlarged, upright)
      .value_or(FaceFraming{std::nullopt, kCentreStart});
}

// One entry of the command's output. The file is the operand as typed, so standard input is listed
// as "-", while error messages use its longer name.
struct FramedImage {
  std::string file;
  BitmapSize upright;
  FaceFraming result;
};

// Each separator is written in front of an element, except the first, so no comma trails the last
// one and an empty list prints as []. The format puts no quotes round the file name, so jsonString
// has to supply them.
void printJson(const std::vector<FramedImage>& images) {
  std::printf("[");
  for (std::size_t i = 0; i < images.size(); ++i) {
    const FramedImage& image = images[i];
    std::printf("%s\n {\"file\": %s, \"width\": %d, \"height\": %d, \"face\": ", i == 0 ? "" : ",",
                jsonString(image.file).c_str(), image.upright.width, image.upright.height);
    if (const std::optional<FaceBox>& face = image.result.face) {
      std::printf("{\"x\": %d, \"y\": %d, \"width\": %d, \"height\": %d}", face->x, face->y,
                  face->width, face->height);
    } else {
      std::printf("null");
    }
    const Framing& framing = image.result.framing;
    std::printf(", \"zoom\": %d, \"pan\": [%d, %d]}", framing.zoom, framing.panX, framing.panY);
  }
  std::printf("%s]\n", images.empty() ? "" : "\n");
}

void printText(const std::vector<FramedImage>& images) {
  for (const FramedImage& image : images) {
    std::printf("%s: %d x %d, ", image.file.c_str(), image.upright.width, image.upright.height);
    if (const std::optional<FaceBox>& face = image.result.face) {
      std::printf("face at %d,%d, %d x %d", face->x, face->y, face->width, face->height);
    } else {
      std::printf("no face");
    }
    const Framing& framing = image.result.framing;
    std::printf(": zoom %d, pan %d,%d\n", framing.zoom, framing.panX, framing.panY);
  }
}

}  // namespace

FrameStart parseFrameStart(const std::string& text) {
  if (text == "face") {
    return FrameStart::kFace;
  }
  if (text == "centre") {
    return FrameStart::kCentre;
  }
  if (text == "top-left") {
    return FrameStart::kTopLeft;
  }
  usageError("--frame takes face, centre or top-left, not '" + text + "'");
}

void checkFrameOptions(const CliOptions& options) {
  // The flags decide here, not the values, so --frame centre is refused with --zoom 0 too,
  // although 0 is the default.
  if (options.frame != FrameStart::kGiven && (options.zoomGiven || options.panGiven)) {
    usageError("--frame places the photo itself: give it without --zoom and --pan");
  }
}

std::optional<Framing> framingWithoutPicture(const CliOptions& options) {
  switch (options.frame) {
    case FrameStart::kGiven:
      break;
    case FrameStart::kCentre:
      return kCentreStart;
    case FrameStart::kTopLeft:
      return kTopLeftStart;
    case FrameStart::kFace:
      return std::nullopt;
  }
  return Framing{options.zoom, options.panX, options.panY};
}

Framing chosenFraming(const CliOptions& options, const ToolkitBitmap& enlarged, BitmapSize upright,
                      const std::string& name, bool* withoutFace) {
  // Every start but face is settled here without a search of the picture, and withoutFace stays as
  // the caller left it.
  if (const std::optional<Framing> framing = framingWithoutPicture(options)) {
    return *framing;
  }
  const FaceFraming found = frameOnFace(enlarged, upright);
  if (!found.face) {
    std::fprintf(stderr, "quendrel-cli: %s: no face found; it starts at the centre\n",
                 name.c_str());
    // The flag is set to true but never cleared, so the caller must start it at false. The framing
    // needs no change, since frameOnFace has already put the centre start in it.
    if (withoutFace != nullptr) {
      *withoutFace = true;
    }
  }
  return found.framing;
}

void printFacesMissed(std::size_t withoutFace, std::size_t images) {
  if (withoutFace > 0 && images > 1) {
    std::fprintf(stderr,
                 "quendrel-cli: no face found in %zu of %zu images; those start at the centre\n",
                 withoutFace, images);
  }
}

int frameCommand(const CliOptions& options) {
  requireOperands(options, 1, SIZE_MAX, "frame");
  refuseOptions(options, {"--json"}, "frame");
  const ImageInputs inputs(options.operands);
  std::vector<FramedImage> framed;
  // The pictures are decoded one at a time and released at the end of each round; only the names,
  // sizes and framings are kept. Printing waits until all images have succeeded, so a failure in
  // the third of three leaves nothing about the first two on standard output.
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    FramedImage image{options.operands[i], {}, {}};
    const ToolkitBitmap picture = decodePhoto(inputs.path(i), inputs.name(i), 0, image.upright);
    // A toolkit exception from the search is turned into a CliError here, where the image it
    // belongs to is still known.
    try {
      image.result = frameOnFace(picture, image.upright);
    } catch (const PLTextException& error) {
      throw CliError(kExitNoMemory, inputs.name(i) + ": " + error.text());
    }
    framed.push_back(image);
  }
  if (options.json) {
    printJson(framed);
  } else {
    printText(framed);
  }
  return 0;
}
