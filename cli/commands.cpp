#include "cli/commands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "cli/photo_jobs.h"
#include "cli/terminal.h"
#include "editing/photo_editor.h"
#include "photodb/palm_palette.h"
#include "photodb/photo_catalogue.h"
#include "photodb/photo_database.h"
#include "support/native_file.h"

#ifndef QUENDREL_VERSION
#define QUENDREL_VERSION "unknown"
#endif

namespace {

[[noreturn]] void usageError(const std::string& message) {
  throw CliError(kExitUsage, message + " (see quendrel-cli --help)");
}

int parsePosition(const std::string& text, const char* what) {
  int value = -1;
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || last != end || value < 0 || value > kMaxPanPosition) {
    usageError(std::string(what) + " must be a whole number from 0 to 100, not '" + text + "'");
  }
  return value;
}

// The number of photos make and add prepare at once.
int parseJobs(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || last != end || value < 1 || value > kMaxJobs) {
    usageError("--jobs must be a whole number from 1 to " + std::to_string(kMaxJobs) + ", not '" +
               text + "'");
  }
  return value;
}

// The progress line on a terminal: "[3/10] name", rewritten in place, cleared at the end.
class Progress {
 public:
  explicit Progress(std::size_t total) : enabled_(total > 1 && stderrIsTerminal()), total_(total) {}
  ~Progress() {
    if (enabled_ && shown_) {
      std::fputs("\r\033[K", stderr);
    }
  }
  // Whether the line was shown, so that a summary line is worth giving at the end.
  bool shown() const { return shown_; }
  void step(std::size_t index, const std::string& name) {
    if (enabled_) {
      std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", index + 1, total_, name.c_str());
      std::fflush(stderr);
      shown_ = true;
    }
  }

 private:
  bool enabled_;
  bool shown_ = false;
  std::size_t total_;
};

// The crop a photo gets: decoded, enlarged when small, zoomed, panned and cut to 160 × 160.
ToolkitBitmap cropImageFile(const std::string& path, const CliOptions& options) {
  try {
    ToolkitBitmap picture;
    decodeAndEnlarge(path, picture);
    ToolkitBitmap crop;
    PhotoEditor::finalCrop(picture, options.zoom, options.panX, options.panY, crop);
    return crop;
  } catch (const PLTextException& error) {
    throw CliError(kExitFailure,
                   path + ": File doesn't seem to be a valid image (" + error.text() + ")");
  }
}

// Appends a photo for each image, numbered from firstId upwards. True when the progress line was
// shown.
bool addPhotos(PhotoList& list, const std::vector<std::string>& images, std::int32_t firstId,
               const CliOptions& options) {
  Progress progress(images.size());
  preparePhotosInOrder(
      images.size(), options.jobs > 0 ? options.jobs : defaultJobCount(),
      [&](std::size_t i) { progress.step(i, images[i]); },
      [&](std::size_t i) { return cropImageFile(images[i], options); },
      [&](std::size_t i, ToolkitBitmap&& crop) {
        auto photo = std::make_unique<PhotoEntry>();
        photo->image = std::make_unique<ToolkitBitmap>(std::move(crop));
        photo->photoId = firstId + static_cast<std::int32_t>(i);
        list.append(std::move(photo));
      });
  return progress.shown();
}

// Refuses, before any image is read, images whose numbers from firstId would pass the last
// number a database can hold.
void checkPhotoCount(std::size_t images, std::int32_t firstId) {
  const std::uint64_t last = static_cast<std::uint64_t>(firstId) + images - 1;
  if (last > static_cast<std::uint64_t>(kMaxPhotoId)) {
    throw CliError(kExitTooManyPhotos,
                   "too many photos: " + std::to_string(images) + " images would need numbers " +
                       std::to_string(firstId) + " to " + std::to_string(last) +
                       ", and a database holds numbers up to " + std::to_string(kMaxPhotoId));
  }
}

// The line that ends a run whose progress was shown on the terminal.
void printSummary(const std::string& path, std::size_t photos, std::size_t added) {
  std::fprintf(stderr, "quendrel-cli: wrote %s: %zu photos, %zu of them new\n", path.c_str(),
               photos, added);
}

// The database at path; a database without photos is refused unless photosOptional.
PhotoCatalogue openCatalogue(const std::string& path, bool photosOptional = false) {
  try {
    return PhotoCatalogue::open(path, !photosOptional);
  } catch (const OpenError& error) {
    throw CliError(kExitFailure, error.what());
  }
}

void requireOperands(const CliOptions& options, std::size_t minimum, std::size_t maximum,
                     const char* command) {
  if (options.operands.size() < minimum || options.operands.size() > maximum) {
    usageError(std::string("wrong number of arguments for ") + command);
  }
}

void refuseOptions(const CliOptions& options, bool zoomAndPan, bool json, bool dither, bool output,
                   const char* command) {
  if ((!zoomAndPan && (options.zoomGiven || options.panGiven)) || (!json && options.json) ||
      (!dither && options.dither) || (!output && !options.output.empty()) ||
      (options.jobs > 0 && std::strcmp(command, "make") != 0 && std::strcmp(command, "add") != 0)) {
    usageError(std::string("an option that ") + command + " does not take was given");
  }
}

int makeCommand(const CliOptions& options) {
  requireOperands(options, 2, SIZE_MAX, "make");
  refuseOptions(options, true, false, false, false, "make");
  const std::string& out = options.operands[0];
  const std::vector<std::string> images(options.operands.begin() + 1, options.operands.end());
  checkPhotoCount(images.size(), kFirstPhotoId);
  PhotoList list;
  const bool shown = addPhotos(list, images, kFirstPhotoId, options);
  savePhotoDatabase(list, out);
  if (shown) {
    printSummary(out, list.size(), images.size());
  }
  return 0;
}

int addCommand(const CliOptions& options) {
  requireOperands(options, 2, SIZE_MAX, "add");
  refuseOptions(options, true, false, false, true, "add");
  const std::string& db = options.operands[0];
  ReplaceLock lock;
  SaveOptions save;
  if (options.output.empty()) {
    lockDatabaseForUpdate(db, lock, save);
  }
  PhotoList list = openCatalogue(db).photoList();
  const std::int32_t firstId = nextNewPhotoId(list);
  const std::vector<std::string> images(options.operands.begin() + 1, options.operands.end());
  checkPhotoCount(images.size(), firstId);
  const bool shown = addPhotos(list, images, firstId, options);
  const std::string& out = options.output.empty() ? db : options.output;
  savePhotoDatabase(list, out, save);
  if (shown) {
    printSummary(out, list.size(), images.size());
  }
  return 0;
}

// The photo numbers named on the command line; a number that is not one is a usage error.
std::set<std::int32_t> parsePhotoIds(const std::vector<std::string>& texts) {
  std::set<std::int32_t> ids;
  for (const std::string& text : texts) {
    std::int32_t id = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, id);
    if (error != std::errc() || last != end) {
      usageError("a photo number must be a whole number, not '" + text + "'");
    }
    ids.insert(id);
  }
  return ids;
}

int removeCommand(const CliOptions& options) {
  requireOperands(options, 2, SIZE_MAX, "remove");
  refuseOptions(options, false, false, false, true, "remove");
  const std::string& db = options.operands[0];
  std::set<std::int32_t> unknown =
      parsePhotoIds({options.operands.begin() + 1, options.operands.end()});
  ReplaceLock lock;
  SaveOptions save;
  if (options.output.empty()) {
    lockDatabaseForUpdate(db, lock, save);
  }
  const PhotoCatalogue catalogue = openCatalogue(db);
  // The others keep their numbers: the phone links contacts to them.
  PhotoList kept;
  for (std::size_t i = 0; i < catalogue.photos().size(); ++i) {
    const std::int32_t id = catalogue.photos()[i].photoId;
    if (unknown.erase(id) == 0) {
      auto photo = std::make_unique<PhotoEntry>();
      photo->image = std::make_unique<ToolkitBitmap>(catalogue.picture(i));
      photo->photoId = id;
      kept.append(std::move(photo));
    }
  }
  if (!unknown.empty()) {
    throw CliError(kExitFailure,
                   db + ": no photo " + std::to_string(*unknown.begin()) + "; nothing was removed");
  }
  if (kept.empty()) {
    throw CliError(kExitFailure, db + ": a database keeps at least one photo; nothing was removed");
  }
  savePhotoDatabase(kept, options.output.empty() ? db : options.output, save);
  return 0;
}

// A Palm OS date (seconds since 1904-01-01) as ISO 8601.
std::string isoDate(std::uint32_t palmSeconds) {
  using namespace std::chrono;
  const sys_seconds moment{seconds{static_cast<std::int64_t>(palmSeconds) - palmEpochOffset()}};
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss time{moment - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::string fourChars(std::uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    text.push_back(static_cast<char>((code >> shift) & 0xFF));
  }
  return text;
}

// Text for a JSON string: quotes, backslashes, control and non-ASCII bytes escaped (names on the
// phone are single-byte text).
std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Printable text for a terminal: bytes outside printable ASCII become '?'.
std::string printable(const std::string& text) {
  std::string out = text;
  std::replace_if(
      out.begin(), out.end(), [](char c) { return c < 0x20 || c >= 0x7F; }, '?');
  return out;
}

void printListText(const CatalogueHeader& header, const std::vector<CataloguedPhoto>& photos) {
  std::printf("name: %s\n", printable(header.name).c_str());
  std::printf("type: %s\ncreator: %s\nversion: %u\n", printable(fourChars(header.type)).c_str(),
              printable(fourChars(header.creator)).c_str(), header.version);
  std::printf("created: %s\nmodified: %s\nbacked up: %s\n", isoDate(header.creationDate).c_str(),
              isoDate(header.modificationDate).c_str(),
              header.lastBackupDate == 0 ? "never" : isoDate(header.lastBackupDate).c_str());
  std::printf("photos: %zu\n", photos.size());
  for (const CataloguedPhoto& photo : photos) {
    std::printf("photo %d: picture id %u (%u bytes)", photo.photoId, photo.pictureId,
                photo.pictureSize);
    if (photo.thumbnailSize) {
      std::printf(", thumbnail id %d (%u bytes)", photo.photoId, *photo.thumbnailSize);
    } else {
      std::printf(", no thumbnail");
    }
    std::printf("\n");
  }
}

void printListJson(const CatalogueHeader& header, const std::vector<CataloguedPhoto>& photos) {
  std::printf("{\"name\": %s, \"type\": %s, \"creator\": %s, \"version\": %u,\n",
              jsonString(header.name).c_str(), jsonString(fourChars(header.type)).c_str(),
              jsonString(fourChars(header.creator)).c_str(), header.version);
  std::printf(
      " \"created\": \"%s\", \"modified\": \"%s\", \"backedUp\": %s,\n",
      isoDate(header.creationDate).c_str(), isoDate(header.modificationDate).c_str(),
      header.lastBackupDate == 0 ? "null" : ("\"" + isoDate(header.lastBackupDate) + "\"").c_str());
  std::printf(" \"photos\": [");
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const CataloguedPhoto& photo = photos[i];
    std::printf("%s\n  {\"photo\": %d, \"picture\": {\"id\": %u, \"size\": %u}, \"thumbnail\": ",
                i == 0 ? "" : ",", photo.photoId, photo.pictureId, photo.pictureSize);
    if (photo.thumbnailSize) {
      std::printf("{\"id\": %d, \"size\": %u}}", photo.photoId, *photo.thumbnailSize);
    } else {
      std::printf("null}");
    }
  }
  std::printf("%s]}\n", photos.empty() ? "" : "\n ");
}

int listCommand(const CliOptions& options) {
  requireOperands(options, 1, 1, "list");
  refuseOptions(options, false, true, false, false, "list");
  const PhotoCatalogue catalogue = openCatalogue(options.operands[0], true);
  if (options.json) {
    printListJson(catalogue.header(), catalogue.photos());
  } else {
    printListText(catalogue.header(), catalogue.photos());
  }
  return 0;
}

int extractCommand(const CliOptions& options) {
  requireOperands(options, 2, 2, "extract");
  refuseOptions(options, false, false, false, false, "extract");
  const std::string& dbPath = options.operands[0];
  const std::filesystem::path dir = pathFromUtf8(options.operands[1]);
  const PhotoCatalogue catalogue = openCatalogue(dbPath);
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    throw CliError(kExitOutput, utf8FromPath(dir) + ": " + error.message());
  }
  // Damaged records are reported after every picture that can be written has been. A picture
  // record cut short never became a photo; its header still tells its size.
  std::string faults;
  const auto addFault = [&faults](const std::string& fault) {
    faults += (faults.empty() ? "" : "; ") + fault;
  };
  for (const CutShortPicture& picture : catalogue.cutShortPictures()) {
    addFault("the picture of photo " + std::to_string(picture.photoId) + " is cut short (" +
             std::to_string(picture.size) + " of " + std::to_string(picture.expected) + " bytes)");
  }
  try {
    for (std::size_t i = 0; i < catalogue.photos().size(); ++i) {
      const std::string number = std::to_string(catalogue.photos()[i].photoId);
      writePngFile(utf8FromPath(dir / (number + ".png")), catalogue.picture(i));
      std::string fault;
      if (const auto thumbnail = catalogue.thumbnail(i, &fault)) {
        writePngFile(utf8FromPath(dir / (number + "-thumb.png")), *thumbnail);
      } else if (!fault.empty()) {
        addFault("the thumbnail of photo " + number + " " + fault);
      }
    }
  } catch (const PLTextException& failure) {
    throw CliError(kExitOutput, failure.text());
  }
  if (!faults.empty()) {
    throw CliError(kExitFailure, dbPath + ": " + faults + "; the other pictures were written");
  }
  return 0;
}

// The crop goes to a PNG file, or to standard output for "-"; a name that promises another
// format is refused rather than filled with PNG bytes.
void checkCropOutput(const std::string& out) {
  if (out == "-") {
    return;
  }
  std::string extension = utf8FromPath(pathFromUtf8(out).extension());
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".png") {
    usageError("crop writes PNG: name the output " + out + " with .png, or - for standard output");
  }
}

int cropCommand(const CliOptions& options) {
  requireOperands(options, 2, 2, "crop");
  refuseOptions(options, true, false, true, false, "crop");
  const std::string& out = options.operands[1];
  checkCropOutput(out);
  ToolkitBitmap crop = cropImageFile(options.operands[0], options);
  ToolkitBitmap quantized;
  if (options.dither) {
    // As the phone will show it: the same quantization that saving applies.
    quantizeForPhone(crop, quantized);
  }
  const ToolkitBitmap& picture = options.dither ? quantized : crop;
  try {
    if (out == "-") {
      setStdoutBinary();
      writePngStream(stdout, "standard output", picture);
    } else {
      writePngFile(out, picture);
    }
  } catch (const PLTextException& failure) {
    throw CliError(kExitOutput, failure.text());
  }
  return 0;
}

struct Command {
  const char* name;
  int (*run)(const CliOptions&);
  const char* help;
};

constexpr Command kCommands[] = {
    {"make", makeCommand,
     "Usage: quendrel-cli make OUT.pdb IMAGE... [--zoom N] [--pan X,Y] [--jobs N]\n"
     "Writes a new photo database with one photo per image, numbered 2001, 2002, ... in the\n"
     "order given. Each image is decoded, enlarged when its shorter side is under 160 pixels,\n"
     "scaled by the zoom and cut to 160 x 160 at the pan positions. --jobs N prepares N\n"
     "photos at once (default: one per core); the records are the same whatever N is.\n"},
    {"add", addCommand,
     "Usage: quendrel-cli add DB.pdb IMAGE... [-o OUT.pdb] [--zoom N] [--pan X,Y] [--jobs N]\n"
     "Adds one photo per image to the photos of DB.pdb, numbered above the largest number\n"
     "there, and writes the result to OUT.pdb, or back to DB.pdb without -o. --jobs N\n"
     "prepares N photos at once (default: one per core).\n"},
    {"remove", removeCommand,
     "Usage: quendrel-cli remove DB.pdb ID... [-o OUT.pdb]\n"
     "Removes the photos numbered ID (and their thumbnails) from DB.pdb and writes the result\n"
     "to OUT.pdb, or back to DB.pdb without -o. The other photos keep their numbers. A number\n"
     "that DB.pdb does not hold, or removing every photo, is an error and writes nothing.\n"},
    {"list", listCommand,
     "Usage: quendrel-cli list DB.pdb [--json]\n"
     "Shows the database header and, for every photo, its number, record ids and sizes.\n"},
    {"extract", extractCommand,
     "Usage: quendrel-cli extract DB.pdb DIR\n"
     "Writes every photo as DIR/<photo number>.png and its thumbnail as\n"
     "DIR/<photo number>-thumb.png, in the phone's palette colours.\n"},
    {"crop", cropCommand,
     "Usage: quendrel-cli crop IMAGE OUT.png|- [--zoom N] [--pan X,Y] [--dither]\n"
     "Writes the 160 x 160 square that make would store for IMAGE as a PNG file, or to\n"
     "standard output for -; with --dither, as the phone will show it (reduced to its 256\n"
     "colours).\n"},
};

}  // namespace

CliOptions parseOptions(const std::vector<std::string>& args) {
  CliOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // "--name=value" is "--name value".
    std::string arg = args[i];
    std::optional<std::string> attached;
    if (arg.starts_with("--") && arg.find('=') != std::string::npos) {
      attached = arg.substr(arg.find('=') + 1);
      arg.resize(arg.find('='));
    }
    const auto value = [&]() -> std::string {
      if (attached) {
        return *attached;
      }
      if (i + 1 >= args.size()) {
        usageError(arg + " needs a value");
      }
      return args[++i];
    };
    const auto flag = [&]() {
      if (attached) {
        usageError(arg + " takes no value");
      }
      return true;
    };
    if (arg == "--zoom") {
      options.zoom = parsePosition(value(), "the zoom");
      options.zoomGiven = true;
    } else if (arg == "--pan") {
      const std::string pan = value();
      const auto comma = pan.find(',');
      if (comma == std::string::npos) {
        usageError("--pan takes X,Y, not '" + pan + "'");
      }
      options.panX = parsePosition(pan.substr(0, comma), "the pan position");
      options.panY = parsePosition(pan.substr(comma + 1), "the pan position");
      options.panGiven = true;
    } else if (arg == "--jobs" || arg == "-j") {
      options.jobs = parseJobs(value());
    } else if (arg == "-o" || arg == "--output") {
      options.output = value();
    } else if (arg == "--json") {
      options.json = flag();
    } else if (arg == "--dither") {
      options.dither = flag();
    } else if (arg == "--help" || arg == "-h") {
      options.help = flag();
    } else if (arg == "--" && !attached) {
      options.operands.insert(options.operands.end(), args.begin() + static_cast<long>(i) + 1,
                              args.end());
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      usageError("unknown option " + args[i]);
    } else {
      options.operands.push_back(arg);
    }
  }
  return options;
}

int saveFailureStatus(const SaveError& error) {
  switch (error.kind()) {
    case SaveError::Kind::kOutput:
      return kExitOutput;
    case SaveError::Kind::kTemporaryFolder:
      return kExitTemporaryFolder;
    case SaveError::Kind::kPhotoNumbers:
      return kExitTooManyPhotos;
    case SaveError::Kind::kSharedNumbers:
      return kExitSharedNumbers;
    case SaveError::Kind::kMemory:
      return kExitNoMemory;
    case SaveError::Kind::kBusy:
    case SaveError::Kind::kChanged:
      return kExitBusy;
    case SaveError::Kind::kUnfinished:
      break;
  }
  return kExitInternal;
}

int runCommand(const std::vector<std::string>& args, const char* usage) {
  if (args.empty()) {
    std::fputs(usage, stderr);
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    std::fputs(usage, stdout);
    return 0;
  }
  if (args[0] == "--version" || args[0] == "-V") {
    std::printf("quendrel-cli %s\n", QUENDREL_VERSION);
    return 0;
  }
  for (const Command& command : kCommands) {
    if (args[0] == command.name) {
      const CliOptions options = parseOptions({args.begin() + 1, args.end()});
      if (options.help) {
        std::fputs(command.help, stdout);
        return 0;
      }
      return command.run(options);
    }
  }
  usageError("unknown command '" + args[0] + "'");
}
