// Where each photo starts: the zoom and pan of --frame (face, centre, top-left) on make, add and
// crop, and the frame command that tells what --frame face would choose.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "editing/face_framing.h"
#include "imaging/toolkit.h"

// --frame's value. Throws CliError (kExitUsage) for any other.
FrameStart parseFrameStart(const std::string& text);

// Refuses --frame together with --zoom or --pan, which would say where the photo starts twice.
void checkFrameOptions(const CliOptions& options);

// The zoom and pan a photo gets when they do not depend on its picture: those of the options, or
// the centre or top-left start; nullopt under --frame face.
std::optional<Framing> framingWithoutPicture(const CliOptions& options);

// The zoom and pan a photo gets: those of the options, or the --frame start. A photo without a
// face under --frame face starts at the centre, and a note names it on standard error; withoutFace
// (when given) is then set.
Framing chosenFraming(const CliOptions& options, const ToolkitBitmap& enlarged, BitmapSize upright,
                      const std::string& name, bool* withoutFace = nullptr);

// The line after make or add that counts the photos framed at the centre for want of a face; none
// when every photo had one, or for a single image (whose own note says it).
void printFacesMissed(std::size_t withoutFace, std::size_t images);

// quendrel-cli frame IMAGE... [--json]
int frameCommand(const CliOptions& options);

inline constexpr const char* kFrameHelp =
    "Usage: quendrel-cli frame IMAGE... [--json]\n"
    "For each image, the zoom and pan that --frame face would give its photo, and the face\n"
    "found: its box in the pixels of the upright picture (after the EXIF turn, before a small\n"
    "picture is enlarged). Without a face the centre start is shown. With --json, an array of\n"
    "{\"file\", \"width\", \"height\", \"face\": {\"x\", \"y\", \"width\", \"height\"} or null,\n"
    "\"zoom\", \"pan\": [X, Y]} in the order given.\n";
